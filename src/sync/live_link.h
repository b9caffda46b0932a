#pragma once
// The live link keeps the projection up to date from the hub: it catches up through the feed,
// then follows the live socket, and reconnects with growing waits when either fails. Callbacks
// of an older connection carry an older generation number and are ignored. On the counter a
// replica keeps the projection across restarts. It also sends single events directly, with its
// own device sequence, recovering the number the hub expects. With an address book it follows the
// store's active hub and reconnects when that changes. The open socket is pinged; one that stays
// silent is given up.
#include "base/clock.h"
#include "base/key_value_store.h"
#include "events/event_factory.h"
#include "sync/address_book.h"
#include "sync/backoff.h"
#include "sync/hub_requester.h"
#include "sync/projection.h"
#include "sync/replica.h"

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuvel::sync {

class LiveLink {
public:
  enum class Status { CONNECTING, LIVE, OFFLINE };

  struct SendResult {
    bool ok = false;
    std::string message;
  };

  struct Options {
    std::string hubUrl;
    events::DeviceIdentity identity;
    Replica* replica = nullptr;               // the counter's; others start from 0 each time
    Millis replicaKeep = std::chrono::hours(48); // finished checks older than this leave the replica
    Millis replicaWriteDelay{300};
    HubAddressBook* addressBook = nullptr;       // when set, the link follows its current address
    // The open socket is pinged this often; after `silentTicks` pings with nothing heard (about
    // 15 s: a pulled cable, a hub that hangs) the link counts as lost and connects again.
    Millis pingInterval{5000};
    int silentTicks = 3;
  };

  LiveLink(HubRequester& hub, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, Options options);
  ~LiveLink();

  void start();
  void stop();
  Status status() const { return status_; }
  Projection& projection() { return projection_; }
  const std::optional<std::string>& hubId() const { return hubId_; }
  std::string hubUrl() const { return options_.addressBook ? options_.addressBook->current() : options_.hubUrl; }
  bool onStandbyHub() const { return options_.addressBook && options_.addressBook->onStandby(); }

  // A single event straight to the hub (no outbox). Fails (false with the reason) rather than throws.
  void send(const std::string& checkId, const std::string& type, boost::json::object payload, std::function<void(SendResult)> done);

  // A signed request to the hub address, whatever the connectivity mode.
  void request(const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done);

private:
  void connect(std::uint64_t generation);
  void catchUp(std::uint64_t generation, std::function<void(bool ok)> done);
  void retry(std::uint64_t generation);
  void keepAlive(std::uint64_t generation);
  void closeSocket();
  void reconnect();
  void hand(const std::vector<FeedItem>& items);
  void writeReplica();
  void switchHub(const std::string& hubId);
  void sendAttempt(const std::string& checkId, const std::string& type, boost::json::object payload, int attempt, std::function<void(SendResult)> done);
  bool current(std::uint64_t generation) const { return !stopped_ && generation == generation_; }

  HubRequester& hub_;
  Scheduler& scheduler_;
  const Clock& clock_;
  KeyValueStore& store_;
  Options options_;
  std::string seqKey_;
  std::optional<events::EventFactory> factory_;
  Projection projection_;
  std::optional<std::string> hubId_;
  Status status_ = Status::CONNECTING;
  std::uint64_t generation_ = 0;
  bool stopped_ = true;
  std::shared_ptr<WebSocketConnection> socket_;
  Backoff backoff_{1000, 30000};
  std::optional<Scheduler::TimerId> retryTimer_;
  std::optional<Scheduler::TimerId> pingTimer_;
  int silentTicks_ = 0;
  std::vector<FeedItem> unsavedItems_;
  std::set<std::string> unsavedChecks_;
  std::optional<Scheduler::TimerId> replicaTimer_;
  std::function<void()> stopListening_;
  std::function<void()> stopFollowing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Feed items from a JSON list ({storeSeq, event} or {storeSeq, skipFrom}); unreadable items are left out.
std::vector<FeedItem> feedItemsFrom(const boost::json::value& list);

} // namespace kuvel::sync
