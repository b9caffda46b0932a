/*
 * Builds an event, applies it to the check, and passes it to the sink only once applying succeeds;
 * also picks the next local order number in a range that wraps around.
 */
#include "domain/check_emitter.h"

#include "base/domain_error.h"
#include "domain/apply_event.h"

namespace kuvel::domain {

Emitted CheckEmitter::emit(const Check* check, const std::string& checkId, const std::string& type, boost::json::object payload,
                           const std::optional<std::string>& userId) {
  events::Event event = factory_.create(checkId, type, std::move(payload), userId);
  // A check with a different identifier counts as absent, so the event is applied as if it opens a
  // new check.
  const Check* target = check && check->id == checkId ? check : nullptr;
  Check next;
  try {
    next = applyEvent(target, event.envelope());
  } catch (...) {
    // Any failure releases the event before rethrowing, so the sink never sees it.
    factory_.release(event);
    throw;
  }
  sink_(event);
  return {std::move(event), std::move(next)};
}

std::int64_t nextLocalNumber(std::optional<std::int64_t> last, NumberRange range) {
  if (range.end < range.start) throw DomainError("RANGE_INVALID", "range end before start");
  // Example: range 1..100 with last 99 gives 100 (end itself can be returned), last 100 gives 1,
  // and no last gives 1.
  if (!last || *last < range.start || *last >= range.end) return range.start;
  return *last + 1;
}

} // namespace kuvel::domain
