/*
 * Keeps timers on an io_context as steady_timers in a shared map keyed by id. A completed wait
 * runs its work only if erasing its id succeeds, so a timer that was cancelled or has already
 * fired never runs twice.
 */
#include "base/asio_scheduler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace kuvel {

struct AsioScheduler::Timers {
  TimerId nextId = 1;
  std::unordered_map<TimerId, std::unique_ptr<boost::asio::steady_timer>> live;
};

AsioScheduler::AsioScheduler(boost::asio::io_context& io) : io_(io), timers_(std::make_shared<Timers>()) {}

AsioScheduler::~AsioScheduler() {
  for (auto& [id, timer] : timers_->live) timer->cancel();
}

Scheduler::TimerId AsioScheduler::after(Millis delay, std::function<void()> work) {
  const TimerId id = timers_->nextId++;
  auto timer = std::make_unique<boost::asio::steady_timer>(io_, delay);
  // The handler holds the map weakly, so a wait that completes after the scheduler is gone returns
  // without running.
  timer->async_wait([weak = std::weak_ptr<Timers>(timers_), id, work = std::move(work)](boost::system::error_code ec) {
    auto timers = weak.lock();
    if (ec || !timers || timers->live.erase(id) == 0) return;
    work();
  });
  timers_->live.emplace(id, std::move(timer));
  return id;
}

void AsioScheduler::cancel(TimerId id) {
  if (auto it = timers_->live.find(id); it != timers_->live.end()) {
    it->second->cancel();
    timers_->live.erase(it);
  }
}

} // namespace kuvel
