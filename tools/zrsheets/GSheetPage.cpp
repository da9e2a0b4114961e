/*
 * Turns the embedded web files into strings, each built on the first call of its getter and handed
 * out by reference until the program ends.
 */
#include "zrsheets/GSheetPage.h"

#include <cstddef>

// The files under web/, built into the program (EmbedFile.cmake).
extern const unsigned char kSheetPageHtml[];
extern const size_t kSheetPageHtmlSize;
extern const unsigned char kSheetPageStyle[];
extern const size_t kSheetPageStyleSize;
extern const unsigned char kSheetPageScript[];
extern const size_t kSheetPageScriptSize;

namespace {

// The size is passed because the bytes need not end in a zero.
std::string Text(const unsigned char* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

const std::string& SheetPageHtml() {
  // Initialising a local static is thread-safe, so server threads may race here.
  static const std::string html = Text(kSheetPageHtml, kSheetPageHtmlSize);
  return html;
}

const std::string& SheetPageStyle() {
  static const std::string style = Text(kSheetPageStyle, kSheetPageStyleSize);
  return style;
}

const std::string& SheetPageScript() {
  static const std::string script = Text(kSheetPageScript, kSheetPageScriptSize);
  return script;
}
