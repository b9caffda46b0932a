#include "sync/projection.h"

#include "base/domain_error.h"
#include "base/range_failure.h"
#include "domain/apply_event.h"

#include <algorithm>

namespace kuvel::sync {

const domain::Check* Projection::get(const std::string& checkId) const {
  auto it = checks_.find(checkId);
  return it == checks_.end() ? nullptr : &it->second;
}

void Projection::arrive(std::int64_t position) {
  if (position <= cursor_ || !ahead_.insert(position).second) return;
  while (!ahead_.empty() && *ahead_.begin() == cursor_ + 1) {
    ahead_.erase(ahead_.begin());
    ++cursor_;
  }
}

void Projection::receive(const std::vector<FeedItem>& items) {
  const std::int64_t before = cursor_;
  for (const auto& item : items) {
    if (item.event) {
      if (item.storeSeq <= before || buffered_.contains(item.storeSeq)) continue;
      buffered_.emplace(item.storeSeq, *item.event);
      arrive(item.storeSeq);
    } else if (item.skipFrom) {
      for (std::int64_t position = std::max(*item.skipFrom, before + 1); position <= item.storeSeq; ++position) arrive(position);
    }
  }
  std::vector<std::string> changed;
  for (std::int64_t position = before + 1; position <= cursor_; ++position) {
    auto node = buffered_.extract(position);
    if (node.empty()) continue;
    const auto& event = node.mapped().envelope();
    auto current = checks_.find(event.checkId);
    try {
      domain::Check next = domain::applyEvent(current == checks_.end() ? nullptr : &current->second, event);
      checks_.insert_or_assign(event.checkId, std::move(next));
      if (std::find(changed.begin(), changed.end(), event.checkId) == changed.end()) changed.push_back(event.checkId);
    } catch (const DomainError& refused) {
      errors_.push_back({position, refused.code()});
    } catch (const RangeFailure&) {
      // An event the hub accepted but whose values leave the safe range: recorded like a refusal,
      // so one bad event cannot stall every event after it.
      errors_.push_back({position, "RANGE_FAILURE"});
    }
  }
  if (!changed.empty()) tell(changed);
}

std::vector<Projection::Gap> Projection::gaps() const {
  std::vector<Gap> gaps;
  std::int64_t expected = cursor_ + 1;
  for (const auto position : ahead_) {
    if (position > expected) gaps.push_back({expected, position - 1});
    expected = position + 1;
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
  cursor_ = 0;
  if (!removed.empty()) tell(removed);
}

std::function<void()> Projection::onChange(Listener listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return [this, id] { listeners_.erase(id); };
}

void Projection::tell(const std::vector<std::string>& changed) {
  // A copy, so a listener may remove itself while being told.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(changed);
}

} // namespace kuvel::sync
