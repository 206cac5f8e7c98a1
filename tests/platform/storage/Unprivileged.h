#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <exception>
#include <functional>

#include <gtest/gtest.h>

namespace tumble {

// Runs body where file permissions apply. As root (as CI runs) that is a child process
// turned into the user "nobody", which is first given folder; its failures fail the test.
// As any other user the body simply runs.
inline void AsUnprivilegedUser(const std::filesystem::path& folder, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user 'nobody' to run as";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::chown(folder.c_str(), uid, gid) == 0 && ::setgroups(0, nullptr) == 0 &&
                         ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
    if (!dropped) {
      ADD_FAILURE() << "could not become 'nobody'";
    } else {
      // Nothing may leave the child but its exit status: an escaping exception would
      // carry on with the rest of the test program in here.
      try {
        body();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "exception: " << e.what();
      }
    }
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed (see above)";
}

}  // namespace tumble
