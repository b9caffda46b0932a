/*
 * Keeps a projection of the hub's event feed current. start loads the local replica if there is
 * one, catches up over HTTP pages of up to 500 feed items after the projection's cursor, then
 * opens a websocket stream from that cursor, pinging to notice silence and retrying with backoff.
 * A generation counter ties every callback to one connection attempt; start, stop and reconnect
 * bump it, so late answers from older attempts are dropped. Received items go to the projection
 * and, with a replica, are batched and saved after a delay together with the checks the projection
 * reports as changed. send posts one event from the device's event factory.
 */
#include "sync/live_link.h"

#include "base/instant.h"
#include "base/log.h"
#include "domain/check_json.h"
#include "events/device_sequence.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <charconv>
#include <regex>

namespace json = boost::json;

namespace kuvel::sync {

// Anything other than an array gives no items. Entries without an integer storeSeq are skipped;
// each kept item carries either an event or a skipFrom, and an event that fails to parse is
// skipped.
std::vector<FeedItem> feedItemsFrom(const json::value& list) {
  std::vector<FeedItem> items;
  if (!list.is_array()) return items;
  for (const auto& value : list.get_array()) {
    const auto* o = value.if_object();
    const auto* seq = o ? o->if_contains("storeSeq") : nullptr;
    if (!seq || !seq->is_int64()) continue;
    FeedItem item{seq->get_int64(), std::nullopt, std::nullopt};
    if (const auto* event = o->if_contains("event"); event && event->is_object()) {
      // The hub's text for the event is what this device keeps from now on.
      item.event = events::Event::received(json::serialize(*event));
      if (!item.event) continue;
    } else if (const auto* from = o->if_contains("skipFrom"); from && from->is_int64()) {
      item.skipFrom = from->get_int64();
    } else {
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

LiveLink::LiveLink(HubRequester& hub, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, Options options)
    : hub_(hub), scheduler_(scheduler), clock_(clock), store_(store), options_(std::move(options)),
      seqKey_(events::lastDeviceSeqKey("device", options_.identity.deviceId)) {
  // The factory resumes from the last device sequence stored under a key built from the device id.
  factory_.emplace(options_.identity, events::readLastDeviceSeq(store_, seqKey_), clock_);
  stopListening_ = projection_.onChange([this](const std::vector<std::string>& ids) {
    // Changed check ids are collected only while a replica exists, for the next replica write.
    if (options_.replica) unsavedChecks_.insert(ids.begin(), ids.end());
  });
}

LiveLink::~LiveLink() {
  *alive_ = false;
  stop();
  stopListening_();
}

void LiveLink::start() {
  stopped_ = false;
  ++generation_;
  // The address book is subscribed to once; a later start after stop subscribes again because stop
  // clears stopFollowing_.
  if (auto* book = options_.addressBook; book && !stopFollowing_) {
    book->setSigner([this](const std::string& path) { return hub_.signatureHeaders("GET", path, ""); });
    stopFollowing_ = book->onSwitch([this](const std::string&) { reconnect(); });
  }
  if (options_.replica) {
    // The replica is a help, never a condition: if it fails, the link goes on without it.
    try {
      // Entries older than replicaKeep are pruned before loading.
      options_.replica->prune(formatInstant(clock_.now() - options_.replicaKeep));
      auto contents = options_.replica->load();
      hubId_ = contents.hubId;
      std::vector<domain::Check> checks;
      for (const auto& stored : contents.checks) {
        if (auto check = domain::checkFromText(stored.json)) checks.push_back(std::move(*check));
      }
      projection_.restore(contents.cursor, std::move(checks));
    } catch (const std::exception&) {
      options_.replica = nullptr;
    }
    // The ids reported while restoring are already on disk, so they are not written again.
    unsavedChecks_.clear();
  }
  connect(generation_);
}

void LiveLink::stop() {
  stopped_ = true;
  if (stopFollowing_) stopFollowing_();
  stopFollowing_ = nullptr;
  ++generation_;
  closeSocket();
  for (auto* timer : {&retryTimer_, &replicaTimer_}) {
    if (*timer) scheduler_.cancel(**timer);
    timer->reset();
  }
}

void LiveLink::connect(std::uint64_t generation) {
  if (!current(generation)) return;
  status_ = Status::CONNECTING;
  // The feed is read over HTTP first, so the stream starts from an up-to-date cursor.
  catchUp(generation, [this, generation](bool ok) {
    if (!current(generation)) return;
    if (!ok) return retry(generation);
    std::string url = hubUrl();
    if (url.starts_with("http")) url.replace(0, 4, "ws");
    url += hub_.signedStreamPath("/v1/stream?after=" + std::to_string(projection_.cursor()));
    // The first handler runs when the stream opens and starts pinging; the second takes messages;
    // the third retries; the fourth only clears the silence count.
    socket_ = hub_.http().connect(url, {[this, generation] {
                                          if (!current(generation)) return;
                                          backoff_.succeed();
                                          status_ = Status::LIVE;
                                          silentTicks_ = 0;
                                          pingTimer_ = scheduler_.after(options_.pingInterval, [this, generation, alive = alive_] {
                                            if (*alive) keepAlive(generation);
                                          });
                                        },
                                        [this, generation](std::string text) {
                                          if (!current(generation)) return;
                                          silentTicks_ = 0;
                                          boost::system::error_code ec;
                                          const auto item = json::parse(text, ec);
                                          if (ec) return;
                                          // Each stream message is one feed item, wrapped in an
                                          // array for the shared parser.
                                          hand(feedItemsFrom(json::array{item}));
                                          // A gap in the projection starts an HTTP catch-up whose
                                          // result is ignored.
                                          if (!projection_.gaps().empty()) catchUp(generation, [](bool) {});
                                        },
                                        [this, generation] { retry(generation); },
                                        [this, generation] {
                                          if (current(generation)) silentTicks_ = 0;
                                        }});
  });
}

void LiveLink::keepAlive(std::uint64_t generation) {
  pingTimer_.reset();
  if (!current(generation) || !socket_) return;
  // Every message clears the count, so the link retries only after silentTicks ping intervals in a
  // row with nothing heard; with 3, that is three intervals.
  if (++silentTicks_ >= options_.silentTicks) {
    logLine(LogLevel::Warn, "live link: the hub has been silent; connecting again");
    return retry(generation);
  }
  socket_->ping();
  pingTimer_ = scheduler_.after(options_.pingInterval, [this, generation, alive = alive_] {
    if (*alive) keepAlive(generation);
  });
}

void LiveLink::closeSocket() {
  if (pingTimer_) scheduler_.cancel(*pingTimer_);
  pingTimer_.reset();
  if (socket_) socket_->close();
  socket_.reset();
}

void LiveLink::catchUp(std::uint64_t generation, std::function<void(bool)> done) {
  const std::string path = "/v1/feed?after=" + std::to_string(projection_.cursor()) + "&limit=500";
  hub_.request(hubUrl(), "GET", path, "", [this, generation, done = std::move(done), alive = alive_](std::optional<HubAnswer> answer) {
    if (!*alive || !current(generation)) return;
    // A missing, failed or non-object answer reports failure, which makes connect retry.
    if (!answer || !answer->ok() || !answer->body.is_object()) return done(false);
    const auto& body = answer->body.get_object();
    if (const auto* upstream = body.if_contains("upstreamId"); upstream && upstream->is_string() && std::string_view(upstream->get_string()) != hubId_) {
      // The first upstream id seen is adopted; a different one later resets the projection and
      // replica and reads the feed from its start.
      if (!hubId_) {
        hubId_ = std::string(upstream->get_string());
      } else {
        // The hub's order was rebuilt or another hub took over: read everything again.
        switchHub(std::string(upstream->get_string()));
        return catchUp(generation, done);
      }
    }
    const auto* list = body.if_contains("events");
    const auto items = list ? feedItemsFrom(*list) : std::vector<FeedItem>{};
    hand(items);
    // A full page of 500 means more may follow, so the next page is asked for at once.
    if (list && list->is_array() && list->get_array().size() >= 500) return catchUp(generation, done);
    done(true);
  });
}

void LiveLink::switchHub(const std::string& hubId) {
  unsavedItems_.clear();
  unsavedChecks_.clear();
  projection_.reset();
  unsavedChecks_.clear(); // the reset told the listener about every removed check
  if (options_.replica) {
    try {
      options_.replica->reset(hubId);
    } catch (const std::exception&) {
      // A replica that cannot be reset is dropped, as in start.
      options_.replica = nullptr;
    }
  }
  hubId_ = hubId;
}

void LiveLink::reconnect() {
  if (stopped_) return;
  ++generation_;
  closeSocket();
  if (retryTimer_) scheduler_.cancel(*retryTimer_);
  retryTimer_.reset();
  // The backoff is reset so the new address is tried at once.
  backoff_.succeed();
  connect(generation_);
}

void LiveLink::retry(std::uint64_t generation) {
  if (!current(generation)) return;
  status_ = Status::OFFLINE;
  closeSocket();
  // Each failure lengthens the delay through the backoff; a stream that opens resets it.
  retryTimer_ = scheduler_.after(Millis{backoff_.fail()}, [this, generation, alive = alive_] {
    if (!*alive) return;
    retryTimer_.reset();
    connect(generation);
  });
}

void LiveLink::hand(const std::vector<FeedItem>& items) {
  projection_.receive(items);
  if (!options_.replica || items.empty()) return;
  unsavedItems_.insert(unsavedItems_.end(), items.begin(), items.end());
  // One timer covers a burst of items; everything received until it fires is saved together.
  if (!replicaTimer_) {
    replicaTimer_ = scheduler_.after(options_.replicaWriteDelay, [this, alive = alive_] {
      if (!*alive) return;
      replicaTimer_.reset();
      writeReplica();
    });
  }
}

void LiveLink::writeReplica() {
  std::vector<StoredCheck> checks;
  for (const auto& id : unsavedChecks_) {
    // Checks no longer in the projection are skipped.
    if (const auto* check = projection_.get(id)) checks.push_back({id, domain::checkToText(*check)});
  }
  // The pending lists are taken before saving, so items received during the save start a new
  // batch.
  const auto items = std::move(unsavedItems_);
  unsavedItems_.clear();
  unsavedChecks_.clear();
  // A failed write is forgotten: those checks are written again when they change again.
  try {
    if (options_.replica) options_.replica->save(hubId_, projection_.cursor(), checks, items);
  } catch (const std::exception&) {
  }
}

void LiveLink::request(const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done) {
  // Only POST carries a body.
  hub_.request(hubUrl(), method, path, method == "POST" ? body : std::string(), std::move(done));
}

void LiveLink::send(const std::string& checkId, const std::string& type, json::object payload, std::function<void(SendResult)> done) {
  sendAttempt(checkId, type, std::move(payload), 1, std::move(done));
}

void LiveLink::sendAttempt(const std::string& checkId, const std::string& type, json::object payload, int attempt, std::function<void(SendResult)> done) {
  // The event is made again on each attempt, so a retry takes its sequence from the rebuilt
  // factory.
  const auto event = factory_->create(checkId, type, payload);
  hub_.request(hubUrl(), "POST", "/v1/events", R"({"events":[)" + event.json() + "]}",
               [this, alive = alive_, checkId, type, payload = std::move(payload), attempt, done = std::move(done)](std::optional<HubAnswer> answer) mutable {
                 if (!*alive) return;
                 if (!answer || !answer->body.is_object()) return done({false, "Merkeze ulaşılamadı"});
                 const auto* rejected = answer->body.get_object().if_contains("rejected");
                 const auto* first = rejected && rejected->is_array() && !rejected->get_array().empty() ? rejected->get_array()[0].if_object() : nullptr;
                 auto text = [first](const char* name) {
                   const auto* v = first ? first->if_contains(name) : nullptr;
                   return v && v->is_string() ? std::string(v->get_string()) : std::string();
                 };
                 const std::string code = text("code");
                 // On a sequence rejection the expected sequence is read from the message and the
                 // factory is rebuilt one below it, then the event is sent once more. Example:
                 // "expected device_seq 42" leaves the factory at 41, so the retried event gets
                 // 42; with no match it restarts at 0.
                 if (first && (code == "SEQ_GAP" || code == "SEQ_CONFLICT")) {
                   // A second sequence rejection gives up rather than looping.
                   if (attempt >= 2) return done({false, "device sequence could not be recovered"});
                   static const std::regex expected("expected device_seq (\\d+)");
                   std::smatch match;
                   const std::string message = text("message");
                   std::int64_t next = 1;
                   if (std::regex_search(message, match, expected)) std::from_chars(message.data() + match.position(1), message.data() + match.position(1) + match.length(1), next);
                   factory_.emplace(options_.identity, next - 1, clock_);
                   return sendAttempt(checkId, type, std::move(payload), attempt + 1, std::move(done));
                 }
                 // The sequence is stored after every answer that is not a sequence rejection,
                 // including other rejections.
                 events::writeLastDeviceSeq(store_, seqKey_, factory_->lastDeviceSeq());
                 if (first) return done({false, text("message")});
                 // Without a rejection, success follows the HTTP answer's status.
                 done({answer->ok(), {}});
               });
}

} // namespace kuvel::sync
