// The web view's page: one HTML document, its script and its style, the
// files under web/ built into the program and served as they are. The
// script reads the token from the page's address, asks the server for the
// state of the sheets and draws the open sheet's active page, the dialogs
// open over it and a message box over them: each control as an HTML element
// at its template rectangle (dialog units, scaled), each picture and
// owner-drawn item as an image of its pixels (with the text it drew as a
// transparent layer), the pointer as the cursor the page set. Clicks and
// keys go back as actions: click, type, select, spin (the up-down's arrows,
// or the arrow keys on it), leave (an edit losing the focus), clickat and
// move (a click and the pointer at a point of a page or dialog), answer (a
// message box's button), page, ok, apply, cancel (Escape: the top dialog's
// or box's), help.
#pragma once

#include <string>

// The page's HTML; its links to the script and style carry "@TOKEN@",
// which the server replaces with the session's token.
const std::string& SheetPageHtml();
const std::string& SheetPageScript();
const std::string& SheetPageStyle();
