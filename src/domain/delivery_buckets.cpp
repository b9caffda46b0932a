/*
 * Chooses which checks appear on the delivery board, orders them by the moment they were opened,
 * and puts each into one bucket. A departed courier decides the bucket before the fulfilment
 * status is looked at.
 */
#include "domain/delivery_buckets.h"

#include "base/instant.h"

#include <algorithm>

namespace kuvel::domain {
namespace {

bool onBoard(const Check& c) {
  const bool platform = c.channel == Channel::DELIVERY_PLATFORM;
  if (!platform && c.serviceType != ServiceType::DELIVERY) return false;
  if (c.status == CheckStatus::VOIDED || c.status == CheckStatus::EXPIRED) return false;
  if (c.fulfillmentStatus == FulfillmentStatus::COMPLETED) return false;
  // A closed platform order stays only while its courier is out; an open one shows even before it
  // is sent.
  if (platform) return c.status != CheckStatus::CLOSED || courierDeparted(c);
  // A non-platform DELIVERY check shows only after it reaches the kitchen, so only platform orders
  // land in waiting.
  return c.fulfillmentStatus != FulfillmentStatus::NOT_SENT;
}

// Devices write instants with different offsets; compare the moments they name.
bool openedEarlier(const Check& a, const Check& b) {
  const auto x = parseInstant(a.openedAt), y = parseInstant(b.openedAt);
  if (x && y) return *x < *y;
  // When either instant cannot be parsed, the raw strings are compared instead.
  return a.openedAt < b.openedAt;
}

} // namespace

DeliveryBuckets deliveryBuckets(std::span<const Check> checks) {
  std::vector<const Check*> shown;
  for (const auto& c : checks)
    if (onBoard(c)) shown.push_back(&c);
  // stable_sort keeps the input order for checks opened at the same moment.
  std::stable_sort(shown.begin(), shown.end(), [](const Check* a, const Check* b) { return openedEarlier(*a, *b); });
  DeliveryBuckets b;
  for (const Check* c : shown) {
    if (courierDeparted(*c)) {
      b.onTheRoad.push_back(*c);
      continue;
    }
    switch (c->fulfillmentStatus) {
    case FulfillmentStatus::NOT_SENT: b.waiting.push_back(*c); break;
    case FulfillmentStatus::SENT:
    case FulfillmentStatus::IN_PROGRESS: b.preparing.push_back(*c); break;
    case FulfillmentStatus::READY: b.ready.push_back(*c); break;
    // Never reached, because onBoard already drops completed checks.
    case FulfillmentStatus::COMPLETED: break;
    }
  }
  return b;
}

bool courierDeparted(const Check& c) { return c.courier && c.courier->departedAt; }

} // namespace kuvel::domain
