/*
 * Follows which hub address is active. A probe asks the current address for its role, and on
 * ACTIVE it merges the announced standbys and stops. Otherwise it asks the primary and the learned
 * standbys in turn with the signed lost question, switching to the first that answers ACTIVE.
 * While started, each finished probe schedules the next after kProbeInterval, and callers waiting
 * on a probe are released at finish. The current address and standbys are persisted on every
 * change. The shared alive_ flag makes callbacks arriving after destruction return early.
 */
#include "sync/address_book.h"

#include "sync/activation.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Upper bound on remembered standby addresses; learn drops the oldest beyond it.
constexpr std::size_t kMaxStandbys = 4;
constexpr Millis kProbeInterval{5000};
constexpr Millis kAskTimeout{2500};

// One record per primary address, so books for different primaries keep separate state.
std::string storageKey(const std::string& primary) { return "kuvel:hub-urls:" + primary; }

} // namespace

HubAddressBook::HubAddressBook(HttpClient& http, Scheduler& scheduler, KeyValueStore& store, const std::string& primary)
    : http_(http), scheduler_(scheduler), store_(store), primary_(withoutTrailingSlashes(primary)), url_(primary_) {
  // Any missing or unreadable record leaves the book on the primary with no standbys.
  const auto text = store_.get(storageKey(primary_));
  if (!text) return;
  boost::system::error_code ec;
  const auto record = json::parse(*text, ec);
  if (ec || !record.is_object()) return;
  if (const auto* standbys = record.get_object().if_contains("standbys"); standbys && standbys->is_array()) {
    for (const auto& s : standbys->get_array()) {
      if (s.is_string()) learned_.push_back(withoutTrailingSlashes(s.get_string()));
    }
  }
  if (const auto* current = record.get_object().if_contains("current"); current && current->is_string()) {
    const std::string held(current->get_string());
    // A saved current address is used only if it is the primary or among the restored standbys;
    // anything else stays on the primary.
    if (held == primary_ || std::find(learned_.begin(), learned_.end(), held) != learned_.end()) url_ = held;
  }
}

HubAddressBook::~HubAddressBook() {
  *alive_ = false;
  stop();
}

// The order of addresses tried when the current one is not active: the primary first unless it is
// current, then learned standbys, skipping the current one and duplicates.
std::vector<std::string> HubAddressBook::candidates() const {
  std::vector<std::string> list;
  if (primary_ != url_) list.push_back(primary_);
  for (const auto& address : learned_) {
    if (address != url_ && std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
  }
  return list;
}

std::function<void()> HubAddressBook::onSwitch(Listener listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The returned function captures this, so it must not be called after the book is destroyed.
  return [this, id] { listeners_.erase(id); };
}

void HubAddressBook::start() {
  // Stopping first cancels any pending timer, so a restart never leaves two probe timers.
  stop();
  running_ = true;
  probe();
}

void HubAddressBook::stop() {
  running_ = false;
  if (timer_) scheduler_.cancel(*timer_);
  timer_.reset();
}

void HubAddressBook::ask(const std::string& address, bool lost, std::function<void(std::optional<Role>)> done) {
  const std::string path = lost ? "/v1/role?lost=1" : "/v1/role";
  ClientRequest request{"GET", address + path, {}, {}, kAskTimeout};
  // Only the lost question carries signature headers, and only once a signer is set.
  if (lost && signer_) request.headers = signer_(path);
  const bool isPrimary = address == primary_;
  http_.send(std::move(request), [isPrimary, done = std::move(done)](std::optional<ClientResponse> response, std::string) {
    if (!response) return done(std::nullopt);
    // A hub that does not know the question is the primary of a store without standbys.
    if (response->status == 404) return done(isPrimary ? std::optional(Role{"ACTIVE", {}}) : std::nullopt);
    // Other non-2xx statuses, unparsable bodies and transport failures answer nothing, which
    // callers treat as not active.
    if (response->status < 200 || response->status >= 300) return done(std::nullopt);
    boost::system::error_code ec;
    const auto body = json::parse(response->body, ec);
    if (ec || !body.is_object()) return done(std::nullopt);
    Role role;
    if (const auto* r = body.get_object().if_contains("role"); r && r->is_string()) role.role = std::string(r->get_string());
    if (const auto* list = body.get_object().if_contains("standbyUrls"); list && list->is_array()) {
      for (const auto& u : list->get_array()) {
        if (u.is_string()) role.standbyUrls.emplace_back(u.get_string());
      }
    }
    done(role);
  });
}

void HubAddressBook::probe(std::function<void()> done) {
  // A caller arriving while a probe runs is queued and released by the same finish instead of
  // starting a second probe.
  if (done) waiting_.push_back(std::move(done));
  if (probing_) return;
  probing_ = true;
  ask(url_, false, [this, alive = alive_](std::optional<Role> role) {
    if (!*alive) return;
    if (role && role->role == "ACTIVE") {
      learn(role->standbyUrls);
      // Listeners hear the current address only on the change back to active, not on every
      // successful probe. The map is copied so a listener may unsubscribe during the call.
      if (!answeredActive_) {
        answeredActive_ = true;
        const auto listeners = listeners_;
        for (const auto& [id, listener] : listeners) listener(url_);
      }
      return finish();
    }
    // Cleared so that the next ACTIVE answer from the current address notifies listeners again.
    answeredActive_ = false;
    askCandidates(candidates());
  });
}

// Asks the front address and recurses with the rest. When all fail it finishes without switching,
// and the next timed probe tries again.
void HubAddressBook::askCandidates(std::vector<std::string> left) {
  if (left.empty()) return finish();
  const std::string address = left.front();
  left.erase(left.begin());
  ask(address, true, [this, alive = alive_, address, left](std::optional<Role> role) {
    if (!*alive) return;
    if (role && role->role == "ACTIVE") {
      learn(role->standbyUrls);
      switchTo(address);
      return finish();
    }
    askCandidates(left);
  });
}

void HubAddressBook::learn(const std::vector<std::string>& standbys) {
  auto merged = learned_;
  for (const auto& raw : standbys) {
    const std::string address = withoutTrailingSlashes(raw);
    const bool web = address.starts_with("http://") || address.starts_with("https://");
    if (web && std::find(merged.begin(), merged.end(), address) == merged.end()) merged.push_back(address);
  }
  // Keeps the newest kMaxStandbys; e.g. with 4 learned and 2 new, the first 2 old ones are
  // dropped.
  if (merged.size() > kMaxStandbys) merged.erase(merged.begin(), merged.end() - kMaxStandbys);
  // The list is replaced only when its length changes, so a full list stays as it is.
  if (merged.size() == learned_.size()) return;
  learned_ = std::move(merged);
  persist();
}

void HubAddressBook::switchTo(const std::string& url) {
  url_ = url;
  answeredActive_ = true;
  persist();
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(url_);
}

void HubAddressBook::persist() {
  json::array standbys;
  for (const auto& s : learned_) standbys.emplace_back(s);
  store_.set(storageKey(primary_), json::serialize(json::object{{"current", url_}, {"standbys", standbys}}));
}

void HubAddressBook::finish() {
  probing_ = false;
  auto waiting = std::move(waiting_);
  // Emptied before the callbacks run, so a waiter that probes again queues into a fresh list.
  waiting_.clear();
  // The next probe is scheduled only after the previous one ends, so probes never overlap. Waiters
  // run after the timer is set; a waiter calling probe starts a fresh one because probing_ is
  // already false.
  if (running_ && !timer_) timer_ = scheduler_.after(kProbeInterval, [this, alive = alive_] {
    if (!*alive) return;
    timer_.reset();
    probe();
  });
  for (auto& done : waiting) done();
}

} // namespace kuvel::sync
