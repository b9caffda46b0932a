/*
 * Rebuilds every check by replaying all stored events in store order. The first event of a checkId
 * makes the check from no prior state, and later ones change it in place. Events that cannot be
 * read, or that a rule refuses with DomainError or RangeFailure, are skipped.
 */
#include "devhub/services_checks.h"

#include "base/domain_error.h"
#include "base/range_failure.h"
#include "domain/apply_event.h"
#include "events/event.h"

#include <limits>

namespace kuvel::devhub {

std::map<std::string, domain::Check> rebuildChecks(HubStore& store) {
  std::map<std::string, domain::Check> checks;
  for (const auto& stored : store.eventsAfter(0, std::numeric_limits<std::int64_t>::max())) {
    const auto event = events::Event::received(stored.json);
    if (!event) continue;
    const auto& envelope = event->envelope();
    try {
      auto known = checks.find(envelope.checkId);
      if (known == checks.end()) checks.emplace(envelope.checkId, domain::applyEvent(nullptr, envelope));
      else domain::applyEventInPlace(known->second, envelope);
    } catch (const DomainError&) {
    } catch (const RangeFailure&) {
    }
  }
  return checks;
}

} // namespace kuvel::devhub
