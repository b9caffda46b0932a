#pragma once
// The upload loop: every 2 seconds a heartbeat, then the waiting events of the outbox (learning
// the upstream from the first answer), then the device log. A cycle already running is joined,
// not started twice; without an upstream the waits grow to 30 seconds. With an address book every
// request goes to the store's active hub, and a switch of hubs starts a cycle at once.
#include "base/clock.h"
#include "catalog/catalog_store.h"
#include "sync/address_book.h"
#include "sync/backoff.h"
#include "sync/connectivity.h"
#include "sync/device_log.h"
#include "sync/hub_requester.h"
#include "sync/outbox.h"

#include <functional>
#include <optional>
#include <vector>

namespace kuvel::sync {

class UploadLoop {
public:
  struct Options {
    std::string hubUrl;                   // empty: no hub configured
    Millis interval{2000};
    std::function<std::optional<std::int64_t>()> catalogVersion;
    CatalogStore* catalogs = nullptr;                              // fetches packages when set
    std::function<void(std::shared_ptr<const Catalog>)> onCatalog; // a newer catalogue arrived
    std::function<void(const boost::json::array&)> onAvailability; // fetches availability when set
    Millis catalogInterval{30'000};
    HubAddressBook* addressBook = nullptr; // when set, requests follow its current address
  };

  UploadLoop(HubRequester& hub, Scheduler& scheduler, const Clock& clock, Outbox& outbox, DeviceLog* log, Options options);
  ~UploadLoop();

  void start();
  void stop();
  // Runs one cycle now; `done` runs when it (or the one already running) ends.
  void kick(std::function<void()> done = {});
  // New events wait in the outbox: they go out now, or right after the cycle running, which may
  // have sent its batch before they came. Only the events: the rest keeps to the timer.
  void wake();
  // For the outbox's `enqueue`: wakes the loop once the event is on disk, so an event is never on
  // the hub before this device remembers its number.
  KeyValueStore::Written wakeWhenWritten();

  Mode mode() const { return tracker_.mode(); }
  std::function<void()> onModeChange(ConnectivityTracker::Listener listener) { return tracker_.onChange(std::move(listener)); }

  // A signed request to the hub, or nothing when the hub is not the upstream.
  void request(const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done);
  // Posts an availability change ({itemType, itemId, available, status?, until?, reason?}); on
  // success a cycle starts. Answers whether the hub took it.
  void setAvailability(const boost::json::object& entry, std::function<void(bool)> done);

  // A display number from the hub for the business date, within 1.5 s, or nothing.
  void orderNumber(const std::string& businessDate, std::function<void(std::optional<std::int64_t>)> done);

private:
  void heartbeat();
  void uploadEvents(int requestsLeft);
  void afterEvents();
  void uploadLogs();
  void fetchAvailability();
  void fetchCatalog();
  void endCycle();
  void schedule();
  std::string hubUrl() const { return options_.addressBook ? options_.addressBook->current() : options_.hubUrl; }
  bool hubIsUpstream() const { return tracker_.upstream().kind == Upstream::Kind::HUB; }

  HubRequester& hub_;
  Scheduler& scheduler_;
  const Clock& clock_;
  Outbox& outbox_;
  DeviceLog* log_;
  Options options_;
  ConnectivityTracker tracker_;
  Backoff backoff_{2000, 30000};
  std::optional<Scheduler::TimerId> timer_;
  bool running_ = false;
  bool flushing_ = false;  // the running cycle sends only the events (a wake)
  bool again_ = false;     // woken while a cycle ran
  bool cycleNext_ = false; // the timer or a kick came while a wake's events went out
  bool stopped_ = true;
  std::vector<std::function<void()>> waiting_;
  std::function<void()> stopFollowing_;
  std::optional<std::int64_t> availabilityVersion_;
  std::optional<TimePoint> lastCatalogAttempt_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::sync
