/*
 * Finds the user's login name and hands it out as UTF-16. LoginName asks the account database and
 * then the session; GetUserNameW converts the result and compares sizes before it writes to the
 * buffer.
 */
#include "win32/WinUserName.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

// The effective user's account name, else the session's login name; empty
// when the system knows neither.
std::string LoginName() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the scratch space was too small, so it doubles until it reaches 1 MiB. After any
  // failure `found` is null and the session's name is tried.
  while (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == ERANGE &&
         scratch.size() < (1u << 20))
    scratch.resize(scratch.size() * 2);
  if (found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  char login[256] = {};
  if (getlogin_r(login, sizeof login) == 0 && login[0] != '\0') return login;
  return {};
}

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, DWORD* size) {
  if (size == nullptr || (buffer == nullptr && *size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = RWUtf8ToUtf16(LoginName());
  if (name.empty()) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // A name of 4 units needs 5. A null buffer passes the check above only with size 0, so it ends
  // in the too-small branch and the copy is not reached.
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *size = needed;
  return TRUE;
}
