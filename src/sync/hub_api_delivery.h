#pragma once
// Hub routes of the delivery platforms: their state, opening, closing, busy mode and paused items,
// and accepting or declining an incoming platform order.
#include "base/hub_route.h"

namespace kuvel::sync {

struct PlatformAction {
  std::string action;   // OPEN, CLOSE, BUSY_ON, BUSY_OFF, PAUSE_ITEM or RESUME_ITEM
  std::string platform; // 1–40 characters
  std::optional<std::int64_t> extraMinutes; // BUSY_ON: 5–90
  std::optional<std::int64_t> minutes;      // BUSY_ON, optional: 5–720
  std::optional<std::string> itemType;      // PAUSE_ITEM, RESUME_ITEM: PRODUCT or MODIFIER
  std::optional<std::string> itemId;        // PAUSE_ITEM, RESUME_ITEM: UUID
  std::optional<std::string> until;         // PAUSE_ITEM, optional
};

struct DeliveryDecision {
  bool accept = true;
  std::optional<std::int64_t> prepMinutes; // accepting: 1–240
  std::optional<std::string> reason;       // declining: TOO_BUSY, ITEM_UNAVAILABLE, STORE_CLOSED or OTHER
};

class DeliveryApi {
public:
  explicit DeliveryApi(HubCaller hub) : hub_(std::move(hub)) {}

  void platforms(HubDone<boost::json::array> done);
  // Answers the `platforms` after the action.
  void control(const PlatformAction& action, HubDone<boost::json::array> done);
  void decide(const std::string& checkId, const DeliveryDecision& decision, HubDone<Accepted> done);

private:
  HubCaller hub_;
};

} // namespace kuvel::sync
