#pragma once
// One application per user session: a lock file in the runtime folder tells whether another
// instance runs, and a local socket beside it carries a second start's hand-over (on Windows a
// named mutex and a named event).
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kuvel::app {

class SingleInstance {
public:
  explicit SingleInstance(std::filesystem::path runtimeFolder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process is now the one instance; from then on `onHandOver` runs, on a thread
  // of its own, each time another start hands over.
  bool acquire(std::function<void()> onHandOver);

  // Asks the running instance to come to the front (best effort).
  void handOver();

  // $XDG_RUNTIME_DIR, else a private folder under /tmp; on Windows the user's temporary folder.
  // Empty when the folder under /tmp is not a private one of this user: then there is no guard.
  static std::filesystem::path runtimeFolderFromEnvironment();

#ifndef _WIN32
  // `folder`, created when missing, when it is a directory (not a link) of this user that nobody
  // else may enter; its mode is narrowed to 0700 when it was wider. Nothing otherwise.
  static std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder);
#endif

private:
#ifdef _WIN32
  // A named mutex tells whether another instance runs, and a named event carries the hand-over;
  // both names are made from the runtime folder.
  std::wstring mutexName_;
  std::wstring eventName_;
  void* mutex_ = nullptr;
  void* handOverEvent_ = nullptr;
  void* stopEvent_ = nullptr;
#else
  std::filesystem::path lockPath_;
  std::filesystem::path socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
#endif
  std::thread listener_;
};

// Carries hand-overs from the guard's thread to whoever shows the window. One that arrives before
// a receiver is set waits for it; setting none (at shutdown) guarantees the old receiver is no
// longer running and will not be called again.
class HandOverSlot {
public:
  void arrived() {
    std::lock_guard lock(mutex_);
    if (receiver_) return receiver_();
    pending_ = true;
  }
  void receiveWith(std::function<void()> receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
    if (receiver_ && pending_) {
      pending_ = false;
      receiver_();
    }
  }

private:
  std::mutex mutex_;
  std::function<void()> receiver_;
  bool pending_ = false;
};

} // namespace kuvel::app
