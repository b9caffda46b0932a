#include "base/key_value_store.h"

#include "base/log.h"

#include <algorithm>

namespace kuvel {

KeyValueStore::KeyValueStore(HostPort& host) : host_(host) {}

void KeyValueStore::load(std::function<void()> ready) {
  host_.call("storage_load", {}, [this, ready = std::move(ready)](CommandOutcome outcome) {
    order_.clear();
    values_.clear();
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

std::optional<std::string> KeyValueStore::keyAt(std::size_t index) const {
  if (index >= order_.size()) return std::nullopt;
  return order_[index];
}

std::optional<std::string> KeyValueStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void KeyValueStore::set(const std::string& key, std::string value, Written written) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) {
    enqueue({{}, key, {}, std::move(written)});
    return;
  }
  if (it == values_.end()) {
    order_.push_back(key);
    values_.emplace(key, value);
  } else {
    it->second = value;
  }
  enqueue({"storage_set", key, std::move(value), std::move(written)});
}

void KeyValueStore::remove(const std::string& key, Written written) {
  if (values_.erase(key) == 0) {
    enqueue({{}, key, {}, std::move(written)});
    return;
  }
  order_.erase(std::find(order_.begin(), order_.end(), key));
  enqueue({"storage_remove", key, {}, std::move(written)});
}

void KeyValueStore::clear() {
  const auto keys = order_;
  for (const auto& key : keys) remove(key);
}

void KeyValueStore::enqueue(Write write) {
  queue_.push_back(std::move(write));
  startNext();
}

void KeyValueStore::startNext() {
  if (writing_) return;
  while (!queue_.empty()) {
    // `writing_` stays set while a callback runs, so a change made inside it only queues.
    writing_ = true;
    if (queue_.front().command.empty()) {
      auto wait = std::move(queue_.front());
      queue_.pop_front();
      if (wait.written) wait.written({});
      writing_ = false;
      continue;
    }
    const Write& next = queue_.front();
    boost::json::object args{{"key", next.key}};
    if (next.command == "storage_set") args["value"] = next.value;
    host_.call(next.command, std::move(args), [this](CommandOutcome outcome) { finish(outcome.ok() ? std::string{} : outcome.error); });
    return;
  }
}

void KeyValueStore::finish(const std::string& error) {
  auto done = std::move(queue_.front());
  queue_.pop_front();
  if (!error.empty()) {
    logLine(LogLevel::Error, "storage write failed: " + done.key + ": " + error);
    if (onWriteFailed) onWriteFailed(done.key, error);
  }
  if (done.written) done.written(error);
  writing_ = false;
  startNext();
}

} // namespace kuvel
