// The web view's page: one HTML document, its script and its style, the
// files under web/ built into the program and served as they are. The
// script reads the token from the page's address, asks the server for the
// state of the sheets and draws the open sheet's active page: each control
// as an HTML element at its template rectangle (dialog units, scaled), each
// owner-drawn item as SVG made from the calls it drew with. Clicks and keys
// go back as actions: click, type, select, spin (the up-down's arrows, or
// the arrow keys on it), page, ok, apply, cancel, help.
#pragma once

#include <string>

// The page's HTML; its links to the script and style carry "@TOKEN@",
// which the server replaces with the session's token.
const std::string& SheetPageHtml();
const std::string& SheetPageScript();
const std::string& SheetPageStyle();
