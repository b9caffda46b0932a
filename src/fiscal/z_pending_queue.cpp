/*
 * Keeps unsent Z reports as one JSON text under a key in the store, and reads and rewrites the
 * whole list on each change. retry takes a snapshot into batch_, sends the entries one at a time
 * through sendNext and marks stored_ by index; finish then rewrites the list from its current
 * state. running_ and waiting_ let a retry asked for meanwhile join the running one.
 */
#include "fiscal/z_pending_queue.h"

#include "base/log.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace kuvel::fiscal {
namespace json = boost::json;

namespace {

std::vector<PendingZ> parseQueue(const std::string& text) {
  std::vector<PendingZ> out;
  boost::system::error_code error;
  const auto value = json::parse(text, error);
  // Invalid or non-array text reads as an empty queue, and items without a date or a readable
  // result are skipped.
  if (error || !value.is_array()) return out;
  for (const auto& item : value.as_array()) {
    auto date = textAt(item, "businessDate");
    const auto* result = memberOf(item, "result");
    auto z = result ? readZResult(*result) : std::nullopt;
    if (date && z) out.push_back({std::move(*date), std::move(*z)});
  }
  return out;
}

std::string queueText(const std::vector<PendingZ>& entries) {
  json::array list;
  for (const auto& entry : entries) list.push_back(json::object{{"businessDate", entry.businessDate}, {"result", zResultJson(entry.result)}});
  return json::serialize(list);
}

} // namespace

std::vector<PendingZ> PendingZQueue::entries() const {
  const auto text = store_.get(key_);
  return text ? parseQueue(*text) : std::vector<PendingZ>{};
}

void PendingZQueue::append(const PendingZ& entry) {
  // The whole list is read, extended and written back; a write failure only reaches the log.
  auto all = entries();
  all.push_back(entry);
  store_.set(key_, queueText(all), [key = key_](const std::string& error) {
    if (!error.empty()) logLine(LogLevel::Error, "pending Z not written to " + key + ": " + error);
  });
}

void PendingZQueue::retry(const Send& send, std::function<void(std::size_t)> done) {
  // done is queued even when a retry runs, so a joining caller also gets the remaining count.
  if (done) waiting_.push_back(std::move(done));
  if (running_) return;
  running_ = true;
  send_ = send;
  batch_ = entries();
  // One flag per batch entry, false until the hub stores it.
  stored_.assign(batch_.size(), false);
  sendNext(0);
}

void PendingZQueue::sendNext(std::size_t index) {
  if (index == batch_.size()) return finish();
  // Each send starts from the previous one's callback, so the sends run one at a time and in
  // order.
  send_(batch_[index], [this, index](bool stored) {
    stored_[index] = stored;
    sendNext(index + 1);
  });
}

void PendingZQueue::finish() {
  // The queue as it is now, less what was stored: a Z appended during the retry is kept.
  auto now = entries();
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    if (!stored_[i]) continue;
    // One equal entry is removed per stored one, so e.g. batch [A] with now [A, A] after an append
    // leaves [A].
    const auto found = std::find(now.begin(), now.end(), batch_[i]);
    if (found != now.end()) now.erase(found);
  }
  // An empty queue removes the key instead of storing an empty list.
  if (now.empty()) store_.remove(key_);
  else store_.set(key_, queueText(now));
  running_ = false;
  batch_.clear();
  // Moved out before calling, so a done that starts a new retry gets a fresh waiting_.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(now.size());
}

} // namespace kuvel::fiscal
