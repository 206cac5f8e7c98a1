/*
 * Starts the opener program as a separate process for an address that WebAddress accepts, and
 * leaves a detached thread to collect its exit status. True means that the program was started,
 * not that a page was shown.
 */
#include "platform/system/XdgUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/Debug.h"
#include "platform/system/WebAddress.h"

namespace tumble {

XdgUrlOpener::XdgUrlOpener(std::string program) : program_(std::move(program)) {}

bool XdgUrlOpener::Open(const std::string& address) {
  if (!WebAddress::CheckOpenable(address)) return false;

  // argv takes pointers to mutable char, so the strings are copied into locals that live through
  // the spawn.
  std::string program = program_;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: a browser that xdg-open starts must not die with the game when the
  // terminal sends Ctrl-C to the game's process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int rc = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself, which is why strerror gets rc and not errno.
  if (rc != 0) {
    Debug::LogError("OpenURL: cannot start " + program_ + " for \"" + WebAddress::Printable(address) +
                    "\": " + std::strerror(rc));
    return false;
  }

  try {
    std::thread([child] {
      // A signal can interrupt the wait before the child ends, so EINTR tries again.
      while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    // The program is already running here, so Open still returns true.
    Debug::LogWarning(std::string("OpenURL: no thread to reap ") + program_ + " (" + e.what() +
                      "); it stays a zombie until the game exits");
  }
  return true;
}

}  // namespace tumble
