/*
 * Builds delivery platform requests and checks them in one pass, then posts them to the hub only
 * when the shared RequestCheck holds no problem. controlBody fills the JSON body and records
 * problems at the same time. A body is therefore built even for a refused action, and is then
 * dropped.
 */
#include "sync/hub_api_delivery.h"

#include "sync/hub_api_checks.h"

namespace json = boost::json;

namespace kuvel::sync {
namespace {

json::object controlBody(const PlatformAction& action, RequestCheck& check) {
  // Platform and action are checked for every action, whatever its kind.
  check.text(action.platform, 1, 40, "Platform").oneOf(action.action, {"OPEN", "CLOSE", "BUSY_ON", "BUSY_OFF", "PAUSE_ITEM", "RESUME_ITEM"}, "İşlem");
  json::object body{{"action", action.action}, {"platform", action.platform}};
  if (action.action == "BUSY_ON") {
    // require reports a missing extra time first. A given value outside 5–90, such as 3, gives "Ek
    // süre (dakika) 5 ile 90 arasında olmalı.". The minutes value stays optional.
    check.require(action.extraMinutes.has_value(), "Ek hazırlık süresini seçin.").integerIfGiven(action.extraMinutes, 5, 90, "Ek süre (dakika)");
    check.integerIfGiven(action.minutes, 5, 720, "Yoğunluk süresi (dakika)");
    putIfGiven(body, "extraMinutes", action.extraMinutes);
    putIfGiven(body, "minutes", action.minutes);
  } else if (action.action == "PAUSE_ITEM" || action.action == "RESUME_ITEM") {
    // A missing item type or item id is checked as empty text, so it is refused.
    check.oneOf(action.itemType.value_or(""), {"PRODUCT", "MODIFIER"}, "Ürün türü").uuid(action.itemId.value_or(""), "Ürün");
    body["itemType"] = action.itemType.value_or("");
    body["itemId"] = action.itemId.value_or("");
    // until is checked and sent only for PAUSE_ITEM; RESUME_ITEM ignores it.
    if (action.action == "PAUSE_ITEM") {
      check.textIfGiven(action.until, 0, 40, "Bitiş zamanı");
      putIfGiven(body, "until", action.until);
    }
  }
  return body;
}

} // namespace

void DeliveryApi::platforms(HubDone<json::array> done) { hub_.get<json::array>("/v1/platforms", arrayNamed("platforms"), std::move(done)); }

void DeliveryApi::control(const PlatformAction& action, HubDone<json::array> done) {
  RequestCheck check;
  auto body = controlBody(action, check);
  if (check.refused(done)) return;
  hub_.post<json::array>("/v1/platforms/control", body, arrayNamed("platforms"), std::move(done));
}

void DeliveryApi::decide(const std::string& checkId, const DeliveryDecision& decision, HubDone<Accepted> done) {
  RequestCheck check;
  check.uuid(checkId, "Sipariş");
  json::object choice{{"accept", decision.accept}};
  // Accepting needs prepMinutes in 1–240. Declining needs a listed reason, and a missing reason is
  // checked as empty text and refused.
  if (decision.accept) {
    check.require(decision.prepMinutes.has_value(), "Hazırlık süresini seçin.").integerIfGiven(decision.prepMinutes, 1, 240, "Hazırlık süresi (dakika)");
    putIfGiven(choice, "prepMinutes", decision.prepMinutes);
  } else {
    check.oneOf(decision.reason.value_or(""), {"TOO_BUSY", "ITEM_UNAVAILABLE", "STORE_CLOSED", "OTHER"}, "Red nedeni");
    putIfGiven(choice, "reason", decision.reason);
  }
  if (check.refused(done)) return;
  // The decision is sent as a nested object next to checkId.
  hub_.post<Accepted>("/v1/delivery/decision", json::object{{"checkId", checkId}, {"decision", std::move(choice)}}, acceptAny, std::move(done));
}

} // namespace kuvel::sync
