/*
 * Keeps one application per user on POSIX. An exclusive flock on a lock file in a private runtime
 * folder decides which process runs, and the winner listens on a Unix socket beside it. A later
 * start that fails the lock connects to that socket and writes a short request. A listener thread
 * then calls the hand-over callback for each connection that delivered bytes. The destructor shuts
 * the socket down to end the listener and removes the socket file, and the lock goes with its
 * descriptor.
 */
#include "app/single_instance.h"

#include "base/log.h"
#include "host/identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kuvel::app {
namespace {

sockaddr_un socketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zero-filled address keeps sun_path terminated, since at most one byte less than its size
  // is copied.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path runtimeFolder) {
  // An empty folder leaves both paths empty, which acquire and handOver read as no guard.
  if (runtimeFolder.empty()) return;
  lockPath_ = runtimeFolder / (std::string(host::kIdentifier) + ".lock");
  socketPath_ = runtimeFolder / (std::string(host::kIdentifier) + ".sock");
}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    ::shutdown(listenFd_, SHUT_RDWR); // wakes the listener's accept
    // Joined before close, so the listener is done with the descriptor before it is released.
    if (listener_.joinable()) listener_.join();
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  // Closing the descriptor releases the flock.
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::filesystem::path SingleInstance::runtimeFolderFromEnvironment() {
  // Only an absolute XDG_RUNTIME_DIR is used.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') return xdg;
  const auto folder = std::filesystem::temp_directory_path() / ("kuvel-" + std::to_string(::getuid()));
  // Anyone can create a folder of that name first; its lock and socket would then be theirs.
  if (auto checked = privateFolder(folder)) return *checked;
  logLine(LogLevel::Warn, folder.string() + " is not a private folder of this user; running without the single-instance guard");
  return {};
}

std::optional<std::filesystem::path> SingleInstance::privateFolder(const std::filesystem::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  // O_NOFOLLOW refuses a symbolic link in the folder's place, and fstat and fchmod then act on
  // exactly what was opened.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info{};
  const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
  // Group and other permission bits must already be zero, or fchmod must narrow the mode to 0700.
  const bool closed = ours && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!closed) return std::nullopt;
  return folder;
}

bool SingleInstance::acquire(std::function<void()> onHandOver) {
  if (lockPath_.empty()) return true; // no private place for the lock: better two windows than none
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    logLine(LogLevel::Warn, "single-instance lock unavailable: " + std::string(std::strerror(errno)));
    return true; // better two windows than none
  }
  // Non-blocking: a held lock means another instance runs, and this start returns false at once.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return false;

  ::unlink(socketPath_.c_str()); // left by an instance that crashed
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto address = socketAddress(socketPath_);
  // A failure here keeps the lock without a hand-over path; this start still counts as the one
  // instance.
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 4) != 0) {
    logLine(LogLevel::Warn, "hand-over socket unavailable: " + std::string(std::strerror(errno)));
    return true;
  }
  // Owns a copy of the descriptor and loops until accept fails for good, which the destructor's
  // shutdown causes.
  listener_ = std::thread([fd = listenFd_, onHandOver = std::move(onHandOver)] {
    for (;;) {
      const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) {
        // Interrupted or aborted accepts are retried rather than ending the listener.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      char request[16];
      const auto n = ::read(peer, request, sizeof request);
      ::close(peer);
      // A connection that closes without sending bytes triggers no hand-over; the content itself
      // is never checked.
      if (n > 0) onHandOver();
    }
  });
  return true;
}

void SingleInstance::handOver() {
  if (socketPath_.empty()) return;
  const auto address = socketAddress(socketPath_);
  // The running instance may have taken the lock a moment ago and not be listening yet.
  for (int attempt = 0; attempt < 40; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      ::write(fd, "present\n", 8);
      ::close(fd);
      return;
    }
    ::close(fd);
    // 40 attempts 50 ms apart give the running instance about two seconds to start listening.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  logLine(LogLevel::Warn, "the running instance did not take the hand-over");
}

} // namespace kuvel::app
