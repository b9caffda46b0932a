#pragma once
// Threads for the host commands that block on devices or the network.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kuvel::host {

class WorkerPool {
public:
  explicit WorkerPool(unsigned threads = 4);
  ~WorkerPool(); // finishes queued work, then joins

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> work);

private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace kuvel::host
