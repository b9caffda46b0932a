#pragma once
// The counter's caller-ID poller: every 1500 ms (and once at start) it takes new calls from the
// caller-ID service on the store network, hands them to the hub, and reads the store's calls back
// from the hub for the screens. Two cursors, persisted under `callerid:bridge` and `callerid:hub`.
#include "base/clock.h"
#include "fiscal/bridge_exchange.h"
#include "base/hub_route.h"
#include "base/key_value_store.h"
#include "runtime/counter_config.h"

#include <boost/json/array.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kuvel::runtime {


inline constexpr Millis kCallerIdInterval{1500};
// On the first pass, calls older than this are old news and not shown.
inline constexpr Millis kCallerIdFreshness{120'000};
// The hub stores at most this many calls per post.
inline constexpr std::size_t kCallsPerPost = 50;

class CallerIdPoller {
public:
  struct Parts {
    Scheduler& scheduler;
    const Clock& clock;
    KeyValueStore& store;
    fiscal::BridgeHttp http; // plain HTTP to the caller-ID service
    HubSend hub;
    std::optional<CallerIdDevice> device;
    // The hub's calls to show: [{seq, phone, line, receivedAt}].
    std::function<void(const boost::json::array& calls)> report;
  };
  static constexpr const char* kBridgeCursorKey = "callerid:bridge";
  static constexpr const char* kHubCursorKey = "callerid:hub";

  explicit CallerIdPoller(Parts parts);
  ~CallerIdPoller();
  CallerIdPoller(const CallerIdPoller&) = delete;
  CallerIdPoller& operator=(const CallerIdPoller&) = delete;

  void start();
  // One pass; a pass already running is left alone.
  void pass();

  std::int64_t bridgeCursor() const { return bridgeCursor_; }
  std::int64_t hubCursor() const { return hubCursor_; }

private:
  void schedule();
  void bridgeStep(std::function<void()> then);
  void postChunks(std::shared_ptr<const boost::json::array> calls, std::size_t from, std::size_t perPost, std::function<void()> then);
  void hubStep(std::function<void()> then);
  void setCursor(std::int64_t& cursor, const char* key, std::int64_t value);

  Parts parts_;
  std::int64_t bridgeCursor_ = 0;
  std::int64_t hubCursor_ = 0;
  bool firstPass_ = true;
  bool running_ = false;
  std::optional<Scheduler::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
