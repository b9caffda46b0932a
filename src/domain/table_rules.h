#pragma once
// Moving a check to another table and merging two table checks: what is allowed, the Turkish
// refusal when not, and the events when it is.
#include "domain/check.h"
#include "domain/payment_events.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

// Checks with a table that are OPEN and not from a delivery platform.
std::vector<const Check*> openTableChecks(std::span<const Check> checks);
// The first open table check at the table, or none.
const Check* checkAtTable(std::span<const Check> checks, const std::string& tableId);

struct TableDecision {
  std::vector<PlannedEvent> events;
  std::optional<std::string> refusal;
};

// TABLE_CHANGED for the check, or why not.
TableDecision moveToTable(const Check& check, const std::string& tableId, std::span<const Check> checks);

// CHECK_MERGED_IN for the target, then CHECK_MERGED_OUT for the source, or why not. The source
// is checked before the target.
TableDecision mergeTables(const Check& source, const Check& target);

} // namespace kuvel::domain
