#pragma once
// Delivery platforms and their orders. The hub simulates one platform, "MOCK" ("Demo platform"):
// its state (open, busy mode, paused products) lives in `platforms` and `platform_paused`, and it
// can place orders, which the hub writes into the store order as events of its own (check opened
// on channel DELIVERY_PLATFORM, lines from the catalogue, customer, the online payment), so every
// counter sees them arrive. A decision on an order is kept in `platform_orders`: an accepted order
// goes to the kitchen (ROUND_SENT), a rejected one is refunded and voided.
// Routes: GET /v1/platforms, POST /v1/platforms/control, POST /v1/delivery/decision, and for
// development POST /v1/dev/platform-orders, which places a MOCK order.
#include "base/clock.h"
#include "devhub/route_area.h"
#include "domain/check.h"

#include <string>
#include <vector>

namespace kuvel::devhub {

struct HubSettings;

struct PlatformOrderItem {
  std::string productId;
  std::int64_t quantity = 1;
};

struct PlatformOrder {
  std::string platform = "MOCK";
  std::vector<PlatformOrderItem> items;
  std::string customerName = "Burak Yıldız";
  std::string phone = "+905321119988";
  std::string addressLine = "Osmanağa Mahallesi Söğütlüçeşme Caddesi No: 41 D: 6";
  bool paidOnline = true;
};

struct PlacedOrder {
  std::string checkId;
  std::string orderId;
  std::int64_t displayNumber = 0;
};

// The identifier the hub's own events carry as their device.
inline constexpr std::string_view kPlatformDeviceId = "devhub-platform";

class PlatformsArea : public RouteArea {
public:
  PlatformsArea(HubStore& store, const Clock& clock, const HubSettings& settings);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

  // Places an order of a platform in the store order. Throws DomainError when the catalogue
  // cannot price its items.
  PlacedOrder placeOrder(const PlatformOrder& order);

private:
  ServerResponse platforms();
  ServerResponse control(const boost::json::value& body);
  ServerResponse decide(const Device& device, const boost::json::value& body);
  ServerResponse devOrder(const boost::json::value& body);

  // Validates, applies to `check` and appends each event; all or nothing.
  void place(domain::Check* check, const std::string& checkId, const std::vector<std::pair<std::string, boost::json::object>>& made);
  std::optional<domain::Check> checkOf(const std::string& checkId);

  HubStore& store_;
  const Clock& clock_;
  std::string tenantId_;
  std::string storeId_;
};

} // namespace kuvel::devhub
