#pragma once
// Sold-out and hidden items, whether a product can be ordered at all, and where the trading day ends.
#include "base/clock.h"
#include "catalog/catalog.h"

#include <boost/describe/class.hpp>

#include <functional>
#include <span>

namespace kuvel {

enum class AvailabilityStatus { SOLD_OUT, HIDDEN };
BOOST_DESCRIBE_ENUM(AvailabilityStatus, SOLD_OUT, HIDDEN)

struct AvailabilityEntry {
  ItemType itemType = ItemType::PRODUCT;
  std::string itemId;
  AvailabilityStatus status = AvailabilityStatus::SOLD_OUT;
  std::optional<TimePoint> until; // nothing: until further notice
  std::optional<std::string> reason;
  std::optional<TimePoint> updatedAt;
  std::optional<std::string> updatedByDeviceId;
  std::optional<bool> available;
};
BOOST_DESCRIBE_STRUCT(AvailabilityEntry, (), (itemType, itemId, status, until, reason, updatedAt, updatedByDeviceId, available))

using AvailabilityFn = std::function<bool(ItemType, std::string_view id)>;

// An item is unavailable while an entry for it has no end or ends after the clock's now; both
// statuses count, and an entry marked available (a release) does not. The clock must outlive the
// function.
AvailabilityFn availability(std::span<const AvailabilityEntry> entries, const Clock& clock);

// False for a missing or unavailable product, or when a required group has fewer available options
// (an option with a linked product needs that product too) than its minimum.
bool isOrderable(const Catalog& catalog, std::string_view productId, const AvailabilityFn& available);

// The instant the business day around `at` ends: today's cutoff when the local time is before it,
// else tomorrow's. Nothing for an unknown zone or a malformed cutoff.
std::optional<TimePoint> businessDayEnd(TimePoint at, std::string_view timeZone = "Europe/Istanbul",
                                        std::string_view cutoff = "05:00");

} // namespace kuvel
