#pragma once
// One application per user session: a lock file in the runtime folder tells whether another
// instance runs, and a local socket beside it carries a second start's hand-over (on Windows a
// named mutex and a named event).
#include <filesystem>
#include <functional>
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
  static std::filesystem::path runtimeFolderFromEnvironment();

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

} // namespace kuvel::app
