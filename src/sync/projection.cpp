/*
 * Applies feed items to checks in store order. receive buffers each event by its storeSeq and
 * marks skip ranges. arrive merges arrived positions into runs in ahead_ and advances cursor_ when
 * the lowest run starts right after it. Then each buffered event at or below the new cursor is
 * applied through domain::applyEvent. Listeners receive the ids of the checks that changed once
 * per receive, restore or reset, and only when there are any.
 */
#include "sync/projection.h"

#include "base/domain_error.h"
#include "base/log.h"
#include "base/range_failure.h"
#include "domain/apply_event.h"

#include <algorithm>

namespace kuvel::sync {

const domain::Check* Projection::get(const std::string& checkId) const {
  auto it = checks_.find(checkId);
  return it == checks_.end() ? nullptr : &it->second;
}

void Projection::arrive(std::int64_t from, std::int64_t to) {
  // Positions at or below the cursor already count as arrived, so `from` is clipped, and a range
  // lying wholly below the cursor does nothing.
  from = std::max(from, cursor_ + 1);
  if (from > to) return;
  // Join the runs that touch or overlap from..to into one.
  auto next = ahead_.upper_bound(from);
  // The run just below is joined when it reaches from-1 or beyond; with ahead {5:7}, arrive(8,8)
  // makes it {5:8}.
  if (next != ahead_.begin() && std::prev(next)->second >= from - 1) {
    --next;
    from = next->first;
    to = std::max(to, next->second);
    next = ahead_.erase(next);
  }
  // Each later run that starts at or before to+1 is swallowed too, so runs stay apart and never
  // touch.
  while (next != ahead_.end() && next->first <= to + 1) {
    to = std::max(to, next->second);
    next = ahead_.erase(next);
  }
  ahead_.emplace(from, to);
  // Only the lowest run can border the cursor: with cursor 4 and run {5:8}, the cursor moves to 8
  // and the run is dropped.
  if (const auto first = ahead_.begin(); first->first == cursor_ + 1) {
    cursor_ = first->second;
    ahead_.erase(first);
  }
}

void Projection::receive(const std::vector<FeedItem>& items) {
  const std::int64_t before = cursor_;
  for (const auto& item : items) {
    // Measured against the cursor as it was when the batch came in, so every item of one batch
    // meets the same limit; with cursor 0, storeSeq 10,000,000 is refused.
    if (item.storeSeq - before >= kMaxAhead) {
      logLine(LogLevel::Warn, "feed item at " + std::to_string(item.storeSeq) + " refused: the cursor is at " + std::to_string(before));
      continue;
    }
    if (item.event) {
      // A repeated or already-passed event is ignored, and the first copy is kept.
      if (item.storeSeq <= before || buffered_.contains(item.storeSeq)) continue;
      buffered_.emplace(item.storeSeq, *item.event);
      arrive(item.storeSeq, item.storeSeq);
    } else if (item.skipFrom) {
      // A skip item marks skipFrom..storeSeq as arrived with no events, so the cursor can pass
      // positions that hold none.
      arrive(*item.skipFrom, item.storeSeq);
    }
  }
  std::vector<std::string> changed;
  // The buffered events the cursor passed, in store order.
  while (!buffered_.empty() && buffered_.begin()->first <= cursor_) {
    auto node = buffered_.extract(buffered_.begin());
    const std::int64_t position = node.key();
    const auto& event = node.mapped().envelope();
    // Recorded before applying, so events that are refused still raise the device's number.
    auto& deviceSeq = deviceSeqs_[event.deviceId];
    deviceSeq = std::max(deviceSeq, event.deviceSeq);
    auto current = checks_.find(event.checkId);
    try {
      // A check not yet known is passed as null, so its first event creates it.
      domain::Check next = domain::applyEvent(current == checks_.end() ? nullptr : &current->second, event);
      checks_.insert_or_assign(event.checkId, std::move(next));
      if (std::find(changed.begin(), changed.end(), event.checkId) == changed.end()) changed.push_back(event.checkId);
    } catch (const DomainError& refused) {
      // The check keeps its previous state, and the loop goes on with later events.
      errors_.push_back({position, refused.code()});
    } catch (const RangeFailure&) {
      // An event the hub accepted but whose values leave the safe range: recorded like a refusal,
      // so one bad event cannot stall every event after it.
      errors_.push_back({position, "RANGE_FAILURE"});
    }
  }
  if (!changed.empty()) tell(changed);
}

std::int64_t Projection::lastDeviceSeq(const std::string& deviceId) const {
  const auto found = deviceSeqs_.find(deviceId);
  return found == deviceSeqs_.end() ? 0 : found->second;
}

std::vector<Projection::Gap> Projection::gaps() const {
  std::vector<Gap> gaps;
  std::int64_t expected = cursor_ + 1;
  for (const auto& [first, last] : ahead_) {
    if (first > expected) gaps.push_back({expected, first - 1});
    expected = last + 1;
  }
  return gaps;
}

bool Projection::restore(std::int64_t cursor, std::vector<domain::Check> checks) {
  if (cursor_ > 0 || !checks_.empty()) return false;
  cursor_ = cursor;
  ahead_.clear();
  std::vector<std::string> ids;
  for (auto& check : checks) {
    ids.push_back(check.id);
    checks_.insert_or_assign(check.id, std::move(check));
  }
  if (!ids.empty()) tell(ids);
  return true;
}

void Projection::reset() {
  std::vector<std::string> removed;
  for (const auto& [id, check] : checks_) removed.push_back(id);
  checks_.clear();
  buffered_.clear();
  ahead_.clear();
  errors_.clear(); // they belong to the order that is being replaced
  deviceSeqs_.clear();
  cursor_ = 0;
  if (!removed.empty()) tell(removed);
}

std::function<void()> Projection::onChange(Listener listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The remover captures this projection, so it must not be called after the projection is gone.
  return [this, id] { listeners_.erase(id); };
}

void Projection::tell(const std::vector<std::string>& changed) {
  // A copy, so a listener may remove itself while being told.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(changed);
}

} // namespace kuvel::sync
