#pragma once
// The staff area's rules that do not need a screen: when the day end may run, what a save of the
// kiosk's own look and flow sends to the hub, what hiding categories leaves, the sold-out entry,
// and which sales of a day can still be refunded and for what.
#include "base/clock.h"
#include "domain/check.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::runtime {

// Why the Z report may not be taken now: a payment of the day whose outcome is unknown (in the
// day report, or running on this kiosk right now). Nothing when it may.
std::optional<std::string> zRefusal(const boost::json::object& dayReport, bool paymentInFlight);

// The flow settings a kiosk keeps for itself on the hub, as the staff area edits them.
inline constexpr std::array<const char*, 6> kOwnFlowKeys{"kiosk.idle_reset_seconds", "kiosk.success_seconds", "kiosk.pickup_name_mode",
                                                         "kiosk.table_tent",         "kiosk.staff_pin",       "kiosk.slip_footer"};
inline constexpr const char* kStaffPinKey = "kiosk.staff_pin";

// The `settings` of a save. `loaded` is GET /v1/kiosk/own's `settings` (each key: {own, store});
// `edited` maps a flow key to its new value, null to take the store's, and leaves a key out to
// keep the kiosk's current value. A value equal to the store's is sent as null, so that the kiosk
// follows later changes of the store.
boost::json::object ownSettingsToSave(const boost::json::object& loaded, const boost::json::object& edited);
// The look of a save: null when it equals the store's.
boost::json::value ownLookToSave(const boost::json::value& look, const boost::json::value& storeLook);

// "En az bir kategori açık kalmalı." when `hidden` leaves none of `shown` (the kiosk's categories).
std::optional<std::string> hiddenCategoriesRefusal(const std::vector<std::string>& shown, const std::vector<std::string>& hidden);

// The availability entry of a sold-out mark: `until` the end of the business day around `now` in
// the store's zone (Istanbul when the zone is unknown); null when released.
boost::json::object soldOutEntry(const std::string& productId, bool available, TimePoint now, const std::optional<std::string>& timeZone);

struct RefundableChargeView {
  std::string paymentId;
  PaymentType paymentType{};
  std::int64_t amountMinor = 0;
  std::int64_t refundableMinor = 0;
};

struct RefundableLineView {
  std::string lineId;
  std::string name;
  std::int64_t quantityMilli = 0;
  std::vector<std::string> options; // names of its active option lines
  std::int64_t valueMinor = 0;      // what refunding it alone gives back
};

struct RefundableSale {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string at; // closed, else opened
  std::optional<std::string> pickupName;
  std::int64_t totalMinor = 0;
  std::vector<RefundableChargeView> charges;
  std::vector<RefundableLineView> lines; // active top-level lines
};

// The sales with a charge left to refund, highest number first, at most `limit`.
std::vector<RefundableSale> refundableSales(const std::vector<domain::Check>& checks, std::size_t limit = 40);

} // namespace kuvel::runtime
