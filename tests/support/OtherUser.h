// Another user of a shared folder, for tests of what a writer does with what
// that user made or changed: a child process that drops to user and group
// 65534 and acts there. Only root can become another user; tests skip
// (with a message) elsewhere.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

inline constexpr uid_t kOtherUserId = 65534;

// Why this process cannot act as another user, or empty when it can.
inline std::string NoOtherUser() {
  return ::geteuid() == 0 ? std::string() : "only root can act as another user here";
}

// Runs `action` (which should make only system calls: the parent may have
// threads) in a child process as user and group 65534; true when it ran and
// answered true.
template <typename Action>
bool AsOtherUser(const Action& action) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool done = ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUserId) == 0 &&
                      ::setuid(kOtherUserId) == 0 && action();
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
