/*
 * Runs the device's periodic sync with the hub as one chain of asynchronous requests: heartbeat,
 * event batches from the outbox, device log entries, availability and catalogue, after which
 * endCycle arms the next timer. running_ lets only one chain exist at a time. kick, wake and the
 * timer join a running chain through again_, cycleNext_ and the waiting_ callbacks. A wake runs a
 * shortened chain, marked by flushing_, that stops after the events. Each hub callback captures
 * the shared alive_ flag, so an answer that arrives after destruction does nothing.
 */
#include "sync/upload_loop.h"

#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Reads the reply to an event upload leniently. A body that is not an object gives an empty
// answer, and entries without an integer deviceSeq are skipped. A missing storeSeq becomes 0, a
// missing duplicate flag becomes false, and a missing code or message becomes empty text.
UploadAnswer uploadAnswer(const json::value& body) {
  UploadAnswer answer;
  const auto* o = body.if_object();
  if (!o) return answer;
  if (const auto* id = o->if_contains("upstreamId"); id && id->is_string()) answer.upstreamId = std::string(id->get_string());
  if (const auto* w = o->if_contains("cloudWatermark"); w && w->is_int64()) answer.cloudWatermark = w->get_int64();
  if (const auto* list = o->if_contains("accepted"); list && list->is_array()) {
    for (const auto& item : list->get_array()) {
      const auto* a = item.if_object();
      if (!a || !a->contains("deviceSeq") || !a->at("deviceSeq").is_int64()) continue;
      const auto* storeSeq = a->if_contains("storeSeq");
      const auto* duplicate = a->if_contains("duplicate");
      answer.accepted.push_back({a->at("deviceSeq").get_int64(), storeSeq && storeSeq->is_int64() ? storeSeq->get_int64() : 0,
                                 duplicate && duplicate->is_bool() && duplicate->get_bool()});
    }
  }
  if (const auto* list = o->if_contains("rejected"); list && list->is_array()) {
    for (const auto& item : list->get_array()) {
      const auto* r = item.if_object();
      if (!r || !r->contains("deviceSeq") || !r->at("deviceSeq").is_int64()) continue;
      auto text = [r](const char* name) {
        const auto* v = r->if_contains(name);
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
      };
      answer.rejected.push_back({r->at("deviceSeq").get_int64(), text("code"), text("message")});
    }
  }
  return answer;
}

} // namespace

// tracker_ is declared after options_, so hubUrl() already sees the options when the tracker is
// built here.
UploadLoop::UploadLoop(HubRequester& hub, Scheduler& scheduler, const Clock& clock, Outbox& outbox, DeviceLog* log, Options options)
    : hub_(hub), scheduler_(scheduler), clock_(clock), outbox_(outbox), log_(log), options_(std::move(options)),
      tracker_({hubUrl(), {}, false}) {}

UploadLoop::~UploadLoop() {
  *alive_ = false;
  stop();
}

void UploadLoop::start() {
  stopped_ = false;
  // The address book is hooked only while stopFollowing_ is empty, so repeated starts register
  // once; a hub switch then starts a cycle unless the loop is stopped.
  if (auto* book = options_.addressBook; book && !stopFollowing_) {
    book->setSigner([this](const std::string& path) { return hub_.signatureHeaders("GET", path, ""); });
    stopFollowing_ = book->onSwitch([this](const std::string&) {
      if (!stopped_) kick();
    });
  }
  kick();
}

void UploadLoop::stop() {
  stopped_ = true;
  if (stopFollowing_) stopFollowing_();
  stopFollowing_ = nullptr;
  if (timer_) scheduler_.cancel(*timer_);
  timer_.reset();
}

void UploadLoop::kick(std::function<void()> done) {
  if (done) waiting_.push_back(std::move(done));
  if (running_) {
    // While a wake's events-only chain runs, a full cycle is remembered for afterwards; during a
    // full cycle the call simply joins it, and done runs when that cycle ends.
    if (flushing_) cycleNext_ = true;
    return;
  }
  running_ = true;
  // The pending timer is dropped because this cycle replaces it; endCycle arms a new one.
  if (timer_) scheduler_.cancel(*timer_);
  timer_.reset();
  heartbeat();
}

void UploadLoop::wake() {
  if (stopped_) return;
  if (running_) {
    again_ = true;
    return;
  }
  // Only the events: the heartbeat and the rest keep to the cycle's timer.
  running_ = true;
  // flushing_ makes afterEvents end the chain instead of going on to logs, availability and
  // catalogue.
  flushing_ = true;
  uploadEvents(1000);
}

KeyValueStore::Written UploadLoop::wakeWhenWritten() {
  return [this, alive = alive_](const std::string& error) {
    // Wakes only after a write without error, and only while the loop still exists.
    if (*alive && error.empty()) wake();
  };
}

void UploadLoop::heartbeat() {
  // Without a hub address no heartbeat is sent; the hub is reported down and the chain goes on to
  // the events.
  if (hubUrl().empty()) {
    tracker_.reportHub(false);
    return uploadEvents(1000);
  }
  const auto version = options_.catalogVersion ? options_.catalogVersion() : std::nullopt;
  const json::object body{{"mode", modeName(tracker_.mode())},
                          {"appVersion", "0.1.0"},
                          {"catalogVersion", version ? json::value(*version) : json::value(nullptr)},
                          {"outboxPending", outbox_.pendingCount()},
                          {"peripherals", json::object{}}};
  hub_.request(hubUrl(), "POST", "/v1/heartbeat", json::serialize(body), [this, alive = alive_](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    // A reply counts only with status 200 and an object body; cloudConnected stays unknown when it
    // is missing or not a boolean.
    const bool ok = answer && answer->status == 200 && answer->body.is_object();
    std::optional<bool> cloud;
    if (ok) {
      if (const auto* c = answer->body.get_object().if_contains("cloudConnected"); c && c->is_bool()) cloud = c->get_bool();
    }
    tracker_.reportHub(ok, cloud);
    uploadEvents(1000);
  });
}

void UploadLoop::uploadEvents(int requestsLeft) {
  // Events go only to a hub upstream; otherwise the outbox is told it has none and the chain moves
  // on.
  if (!hubIsUpstream()) {
    outbox_.setUpstream(std::nullopt);
    return afterEvents();
  }
  // requestsLeft caps one chain at 1000 batches of up to 100 events each.
  if (requestsLeft == 0) return afterEvents();
  const auto batch = outbox_.nextBatch(100);
  std::string body = R"({"events":[)";
  for (std::size_t i = 0; i < batch.size(); ++i) body += (i ? "," : "") + batch[i].json();
  body += "]}";
  hub_.request(hubUrl(), "POST", "/v1/events", body, [this, alive = alive_, sent = batch.size(), requestsLeft](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    // A failed or non-200 upload leaves the outbox untouched and ends the event phase.
    if (!answer || answer->status != 200) return afterEvents();
    const auto parsed = uploadAnswer(answer->body);
    outbox_.setUpstream(parsed.upstreamId);
    outbox_.acknowledge(parsed);
    // Stops when an empty batch found nothing new waiting, or when a non-empty batch had nothing
    // accepted, so a hub that refuses everything does not repeat the batch until the cap is
    // reached.
    const bool nothingWaits = sent == 0 && outbox_.nextBatch(1).empty();
    const bool nothingTaken = sent > 0 && parsed.accepted.empty();
    if (nothingWaits || nothingTaken) return afterEvents();
    uploadEvents(requestsLeft - 1);
  });
}

void UploadLoop::afterEvents() {
  // A full cycle goes on to the logs. A wake's chain ends here: a queued full cycle comes first
  // and also clears a pending wake, since it sends the events too.
  if (!flushing_) return uploadLogs();
  running_ = false;
  flushing_ = false;
  if (cycleNext_) {
    cycleNext_ = false;
    again_ = false;
    return kick();
  }
  if (again_) {
    again_ = false;
    wake();
  }
}

void UploadLoop::uploadLogs() {
  // Logs are skipped when there is no log, when it is empty or when there is no upstream; each 200
  // reply removes the sent entries and loops until the log is empty, and a failure moves on.
  if (!log_ || log_->size() == 0 || tracker_.upstream().kind == Upstream::Kind::NONE) return fetchAvailability();
  const auto entries = log_->pending(200);
  json::array list;
  std::vector<std::string> ids;
  for (const auto& entry : entries) {
    list.push_back(DeviceLog::toJson(entry));
    ids.push_back(entry.id);
  }
  hub_.request(hubUrl(), "POST", "/v1/logs", json::serialize(json::object{{"entries", list}}), [this, alive = alive_, ids](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    if (!answer || answer->status != 200) return fetchAvailability();
    // Only entries the hub acknowledged are removed, so after a failure they go again in a later
    // cycle.
    log_->remove(ids);
    uploadLogs();
  });
}

void UploadLoop::fetchAvailability() {
  if (!options_.onAvailability || !hubIsUpstream()) return fetchCatalog();
  // After a reply that carried a version, it is sent as have, so the hub can answer upToDate
  // instead of sending the whole list.
  const std::string path = availabilityVersion_ ? "/v1/availability?have=" + std::to_string(*availabilityVersion_) : "/v1/availability";
  hub_.request(hubUrl(), "GET", path, "", [this, alive = alive_](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    const auto* body = answer && answer->status == 200 ? answer->body.if_object() : nullptr;
    const auto* upToDate = body ? body->if_contains("upToDate") : nullptr;
    // An upToDate reply or any failure keeps the current entries and version.
    if (body && !(upToDate && upToDate->is_bool() && upToDate->get_bool())) {
      if (const auto* v = body->if_contains("version"); v && v->is_int64()) availabilityVersion_ = v->get_int64();
      const auto* entries = body->if_contains("entries");
      if (entries && entries->is_array()) options_.onAvailability(entries->get_array());
    }
    fetchCatalog();
  });
}

void UploadLoop::fetchCatalog() {
  const auto now = clock_.now();
  // At most one attempt per catalogInterval, measured from the last attempt rather than the last
  // success, so a failure is not retried sooner.
  if (!options_.catalogs || tracker_.upstream().kind == Upstream::Kind::NONE ||
      (lastCatalogAttempt_ && now - *lastCatalogAttempt_ < options_.catalogInterval)) {
    return endCycle();
  }
  lastCatalogAttempt_ = now;
  // An empty content hash asks for the whole catalogue; otherwise the hash is passed as have.
  const std::string have = options_.catalogs->contentHash();
  hub_.request(hubUrl(), "GET", have.empty() ? "/v1/catalog" : "/v1/catalog?have=" + have, "", [this, alive = alive_](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    if (answer && answer->status == 200) {
      // A refused package (a wrong hash, say) leaves the catalogue in force as it is.
      try {
        if (auto catalog = options_.catalogs->accept(answer->body); catalog && options_.onCatalog) options_.onCatalog(std::move(catalog));
      } catch (const CatalogPackageError&) {
      }
    }
    endCycle();
  });
}

void UploadLoop::endCycle() {
  running_ = false;
  // The callbacks are moved out, and the timer is armed, before they run; a callback that calls
  // kick then starts a fresh cycle instead of joining this one.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  schedule();
  if (again_) {
    again_ = false;
    wake();
  }
  for (auto& done : waiting) done();
}

void UploadLoop::schedule() {
  if (stopped_) return;
  Millis wait = options_.interval;
  // With no upstream the wait grows through the backoff from 2 s to 30 s; any upstream resets it
  // and the plain interval is used.
  if (tracker_.upstream().kind == Upstream::Kind::NONE) {
    wait = Millis{backoff_.fail()};
  } else {
    backoff_.succeed();
  }
  timer_ = scheduler_.after(wait, [this, alive = alive_] {
    if (!*alive) return;
    // The fired timer's id is dropped so that kick does not cancel it.
    timer_.reset();
    kick();
  });
}

void UploadLoop::request(const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done) {
  if (!hubIsUpstream()) return done(std::nullopt);
  hub_.request(hubUrl(), method, path, body, std::move(done));
}

void UploadLoop::setAvailability(const json::object& entry, std::function<void(bool)> done) {
  if (!hubIsUpstream()) return done(false);
  hub_.request(hubUrl(), "POST", "/v1/availability", json::serialize(entry), [this, alive = alive_, done = std::move(done)](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    const bool ok = answer && answer->status == 200;
    // A change the hub accepted starts a cycle, which fetches availability again among the rest.
    if (ok) kick();
    done(ok);
  });
}

void UploadLoop::orderNumber(const std::string& businessDate, std::function<void(std::optional<std::int64_t>)> done) {
  if (!hubIsUpstream()) return done(std::nullopt);
  hub_.request(
      hubUrl(), "POST", "/v1/order-numbers", json::serialize(json::object{{"businessDate", businessDate}}),
      [done = std::move(done)](std::optional<HubAnswer> answer) {
        // This callback captures no alive flag and uses no member; it only reads the answer and
        // calls done.
        const auto* o = answer && answer->status == 200 ? answer->body.if_object() : nullptr;
        const auto* number = o ? o->if_contains("displayNumber") : nullptr;
        done(number && number->is_int64() ? std::optional(number->get_int64()) : std::nullopt);
      },
      Millis{1500});
}

} // namespace kuvel::sync
