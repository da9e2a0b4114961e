/*
 * Builds a host path from an NT path in stages, and a refusal at one of them ends the work. The
 * prefix and drive letter are taken off first, then the rest is split into components with "." and
 * ".." settled on the list, before a host directory is touched. The components are then joined
 * under the root as UTF-8, and the parent directory is resolved on disk and compared with the
 * resolved root. The caller's string is assigned only after that comparison, so a refusal leaves
 * it unchanged.
 */
#include "ddi/DdiSandbox.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "win32/WinOutOfMemory.h"
#include "win32/WinProcessRoot.h"

namespace {

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// Folds ASCII letters only, so the result does not depend on the locale.
char16_t Lower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + 32 : unit; }

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= text.size() || Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

// Appends the UTF-8 form of `component`; false on bad UTF-16.
bool AppendUtf8(const std::u16string& component, std::string* out) {
  for (size_t i = 0; i < component.size(); ++i) {
    uint32_t code = component[i];
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 1 >= component.size()) return false;
      uint32_t low = component[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Each surrogate carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return true;
}

// True when `path` is `root` or lies below it (both canonical).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
  // Compares whole path components, not characters: "/r/ab" is not within "/r/a", though its text
  // begins with it.
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

}  // namespace

std::string DdiEngineRoot() {
  static WinProcessRoot root("ZR_ENGINE_ROOT", "zrengine");
  return root.Path();
}

bool DdiMapNtPath(const WCHAR* path, size_t units, std::string* hostPath) {
  if (path == nullptr || units == 0) return false;
  std::u16string text(path, units);
  for (const char16_t* prefix : {u"\\??\\", u"\\DosDevices\\", u"\\\\?\\"}) {
    if (StartsWithNoCase(text, prefix)) {
      text.erase(0, std::char_traits<char16_t>::length(prefix));
      break;
    }
  }
  std::string drive;
  // The drive stays out of the component list, so ".." cannot climb from one drive to another:
  // "C:\..\d" is refused. Taking its colon off here lets the loop below refuse every other colon.
  if (text.size() >= 2 && text[1] == u':' && Lower(text[0]) >= u'a' && Lower(text[0]) <= u'z') {
    drive.push_back(static_cast<char>(Lower(text[0])));
    text.erase(0, 2);
  }

  std::vector<std::u16string> components;
  std::u16string current;
  auto finish = [&]() -> bool {
    // Leading, doubled and trailing separators give empty components, so "C:\a" and "C:a" map
    // alike.
    if (current.empty() || current == u".") {
      // nothing to add
    } else if (current == u"..") {
      if (components.empty()) return false;  // would leave the root
      components.pop_back();
    } else {
      components.push_back(current);
    }
    current.clear();
    return true;
  };
  for (char16_t unit : text) {
    if (unit == 0 || unit == u':') return false;
    if (IsSeparator(unit)) {
      if (!finish()) return false;
    } else {
      current.push_back(unit);
    }
  }
  // No separator follows the last component, so it is finished here. A path that names only the
  // root, such as "C:\" or "a\..", is refused.
  if (!finish() || components.empty()) return false;

  std::string root = DdiEngineRoot();
  if (root.empty()) return false;
  std::string mapped = root;
  if (!drive.empty()) {
    mapped += "/" + drive;
    std::error_code error;
    std::filesystem::create_directory(mapped, error);
  }
  for (const std::u16string& component : components) {
    mapped.push_back('/');
    if (!AppendUtf8(component, &mapped)) return false;
  }

  // A link inside the root must not lead out of it: the deepest existing
  // ancestor of the mapped path has to resolve to a place under the root.
  // Resolving finds no memory for a name (realpath): the path is not
  // refused, the process ran out of memory.
  std::error_code error;
  // Reads the shared error code, so it must run right after each call that sets it.
  auto failed = [&error]() {
    if (error == std::errc::not_enough_memory) WinMarkOutOfMemory();
    return static_cast<bool>(error);
  };
  // The root may itself be reached through a link, so both sides are resolved before they are
  // compared.
  std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, error);
  if (failed()) return false;
  std::filesystem::path parent = std::filesystem::path(mapped).parent_path();
  std::filesystem::path resolved = std::filesystem::weakly_canonical(parent, error);
  if (failed() || !IsWithin(resolved, canonicalRoot)) return false;
  *hostPath = mapped;
  return true;
}
