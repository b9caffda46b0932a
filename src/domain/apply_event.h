#pragma once
// The only way a check changes. The device that makes an event and every device that receives it
// from the hub apply it with the same function, so all compute the same check.
#include "domain/check.h"
#include "events/event.h"

namespace kuvel::domain {

// The check after the event; the given check is never changed. Two failures leave no trace:
// - DomainError: the event is refused by a rule of the check;
// - RangeFailure: a value of the event leaves the safe range (a data fault, never shown as it is).
// A receiver records either against the event and keeps the check as it was. Any other exception
// is a fault of the program.
// With no check, the event must open one.
Check applyEvent(const Check* check, const events::Envelope& event);
inline Check applyEvent(const Check& check, const events::Envelope& event) { return applyEvent(&check, event); }

// The same, changing the check itself rather than a copy of it: after either failure the check is
// exactly as it was. The way to keep many checks current without copying each on every event.
void applyEventInPlace(Check& check, const events::Envelope& event);

} // namespace kuvel::domain
