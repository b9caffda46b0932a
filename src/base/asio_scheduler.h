#pragma once
// The real scheduler: timers on the core thread's io_context.
#include "base/clock.h"

#include <memory>
#include <unordered_map>

namespace boost::asio {
class io_context;
}

namespace kuvel {

class AsioScheduler final : public Scheduler {
public:
  explicit AsioScheduler(boost::asio::io_context& io);
  ~AsioScheduler() override;

  TimerId after(Millis delay, std::function<void()> work) override;
  void cancel(TimerId id) override;

private:
  struct Timers;
  boost::asio::io_context& io_;
  std::shared_ptr<Timers> timers_;
};

} // namespace kuvel
