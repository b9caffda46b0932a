/*
 * Keeps every entry in memory and mirrors changes to the host's disk store in batches. When set or
 * remove actually change memory, change records the entry in the gathering batch; schedule and
 * send then move that batch in flight as one storage_commit call, and finish settles it, runs its
 * callbacks and starts the next. Only one batch is in flight at a time, because writing_,
 * scheduled_ and finishing_ stop schedule from sending another. Keys whose write failed stay in
 * unwritten_ and ride along with later batches.
 */
#include "base/key_value_store.h"

#include "base/log.h"

#include <boost/json/array.hpp>

#include <unordered_set>

namespace kuvel {

KeyValueStore::KeyValueStore(HostPort& host, Defer defer) : host_(host), defer_(std::move(defer)) {}

void KeyValueStore::load(std::function<void()> ready) {
  // Memory is emptied even when the load fails, `ready` runs either way, and only string values
  // are kept.
  host_.call("storage_load", {}, [this, ready = std::move(ready)](CommandOutcome outcome) {
    order_.clear();
    values_.clear();
    orderStale_ = false;
    if (outcome.ok() && outcome.value->is_object()) {
      for (const auto& [key, value] : outcome.value->get_object()) {
        if (!value.is_string()) continue;
        std::string k(key);
        order_.push_back(k);
        values_.emplace(std::move(k), std::string(value.get_string()));
      }
    } else if (!outcome.ok()) {
      logLine(LogLevel::Error, "storage load failed: " + outcome.error);
    }
    if (ready) ready();
  });
}

void KeyValueStore::compactOrder() const {
  std::vector<std::string> compact;
  compact.reserve(values_.size());
  std::unordered_set<std::string_view> seen;
  // A key set again after a removal belongs at its newest place.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    // Walking from the end keeps each live key at its newest place: [a, b, a], after a was removed
    // and set again, compacts to [b, a].
    if (values_.contains(*it) && seen.insert(*it).second) compact.push_back(*it);
  }
  order_.assign(std::make_move_iterator(compact.rbegin()), std::make_move_iterator(compact.rend()));
  orderStale_ = false;
}

std::optional<std::string> KeyValueStore::keyAt(std::size_t index) const {
  if (orderStale_) compactOrder();
  if (index >= order_.size()) return std::nullopt;
  return order_[index];
}

std::optional<std::string> KeyValueStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> KeyValueStore::keysStartingWith(std::string_view prefix) const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : values_) {
    if (key.starts_with(prefix)) keys.push_back(key);
  }
  return keys;
}

void KeyValueStore::set(const std::string& key, std::string value, Written written) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return afterWrites(std::move(written));
  if (it == values_.end()) {
    order_.push_back(key);
    values_.emplace(key, value);
    // Compacting here keeps `order_` bounded when keys are removed and added again without any
    // read by position; with 10 keys it runs once the list passes 84 places.
    if (order_.size() > 2 * values_.size() + 64) compactOrder();
  } else {
    it->second = value;
  }
  change(key, std::move(value), std::move(written));
}

void KeyValueStore::remove(const std::string& key, Written written) {
  if (values_.erase(key) == 0) return afterWrites(std::move(written));
  orderStale_ = true;
  change(key, std::nullopt, std::move(written));
}

void KeyValueStore::clear() {
  std::vector<std::string> keys;
  // Keys are copied out first because each remove marks the order stale, and the next keyAt would
  // compact it, shifting positions under the loop.
  for (std::size_t i = 0; auto key = keyAt(i); ++i) keys.push_back(*key);
  for (const auto& key : keys) remove(key);
}

void KeyValueStore::afterWrites(Written done) {
  if (!done) return;
  // A callback waits for the batch that will carry the newest changes; with nothing pending at all
  // it runs at once with an empty error.
  if (!next_.changes.empty()) return next_.waiting.push_back(std::move(done));
  if (writing_) return inFlight_.waiting.push_back(std::move(done));
  done({});
}

std::function<void()> KeyValueStore::onWriteFailed(std::function<void(const std::string& error)> listener) {
  const int id = nextListener_++;
  failureListeners_.emplace(id, std::move(listener));
  // The remover holds a pointer to the store, so it must run only while the store lives.
  return [this, id] { failureListeners_.erase(id); };
}

void KeyValueStore::change(const std::string& key, std::optional<std::string> value, Written written) {
  // Within one batch a key carries only its last change: a set followed by a remove sends the
  // removal alone.
  next_.changes.insert_or_assign(key, std::move(value));
  if (written) next_.waiting.push_back(std::move(written));
  schedule();
}

void KeyValueStore::schedule() {
  if (writing_ || finishing_ || scheduled_ || next_.changes.empty()) return;
  if (!defer_) return send();
  scheduled_ = true;
  defer_([this] {
    scheduled_ = false;
    if (!writing_) send();
  });
}

void KeyValueStore::send() {
  if (next_.changes.empty()) return;
  inFlight_ = std::move(next_);
  next_ = {};
  // Keys an earlier batch failed to write go again, with what memory holds now.
  for (const auto& key : unwritten_) {
    // A key removed since its failed write gets nothing from get and so goes out as a removal.
    if (!inFlight_.changes.contains(key)) inFlight_.changes.emplace(key, get(key));
  }
  boost::json::array changes;
  changes.reserve(inFlight_.changes.size());
  for (const auto& [key, value] : inFlight_.changes) {
    boost::json::object change{{"key", key}};
    if (value) change["value"] = *value;
    changes.push_back(std::move(change));
  }
  writing_ = true;
  host_.call("storage_commit", {{"changes", std::move(changes)}},
             [this](CommandOutcome outcome) { finish(outcome.ok() ? std::string{} : outcome.error); });
}

void KeyValueStore::finish(const std::string& error) {
  Batch done = std::move(inFlight_);
  inFlight_ = {};
  writing_ = false;
  // While the callbacks run, changes they make gather for the next batch.
  finishing_ = true;
  if (error.empty()) {
    for (const auto& [key, value] : done.changes) unwritten_.erase(key);
    failing_ = false;
  } else {
    logLine(LogLevel::Error, "storage write failed: " + error);
    for (const auto& [key, value] : done.changes) unwritten_.insert(key);
    if (!failing_) {
      failing_ = true;
      // A copy of the listeners is walked so a listener may call its remover while it is being
      // notified.
      for (const auto& [id, listener] : std::map(failureListeners_)) listener(error);
    }
  }
  for (const auto& written : done.waiting) written(error);
  finishing_ = false;
  // Changes made by the callbacks, held back by finishing_, leave here as the next batch.
  schedule();
}

} // namespace kuvel
