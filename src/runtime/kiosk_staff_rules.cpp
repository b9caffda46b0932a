/*
 * Pure rules for the kiosk's staff area, working only on JSON records and checks passed in, with
 * no screen or hub access. They cover the Z report gate, the body of a save of the kiosk's own
 * settings and look, the last-visible-category check, sold-out entries, and the list of sales that
 * can still be refunded.
 */
#include "runtime/kiosk_staff_rules.h"

#include "base/instant.h"
#include "catalog/availability.h"
#include "domain/receipts_refunds.h"

#include <algorithm>
#include <span>

namespace json = boost::json;

namespace kuvel::runtime {

std::optional<std::string> zRefusal(const json::object& dayReport, bool paymentInFlight) {
  const auto* unknown = dayReport.if_contains("unknownPayments");
  // Only a positive integer count blocks the report; a missing or non-integer field counts as
  // none.
  const bool someUnknown = unknown && unknown->is_int64() && unknown->get_int64() > 0;
  if (someUnknown || paymentInFlight) return "Sonucu belli olmayan ödeme var. Önce kasada çözülmeli; gün sonu alınamaz.";
  return std::nullopt;
}

json::object ownSettingsToSave(const json::object& loaded, const json::object& edited) {
  json::object settings;
  for (const auto* key : kOwnFlowKeys) {
    const json::value* pair = loaded.if_contains(key);
    const json::value* own = pair && pair->is_object() ? pair->get_object().if_contains("own") : nullptr;
    const json::value* store = pair && pair->is_object() ? pair->get_object().if_contains("store") : nullptr;
    const json::value* chosen = edited.if_contains(key);
    // A key left out of `edited` keeps the kiosk's own value. With store 60 and own 90, the result
    // is 90; an edit to 60 gives null. Each of the six keys is always present in the result.
    if (!chosen) chosen = own;
    const bool followStore = !chosen || chosen->is_null() || (store && *chosen == *store);
    settings[key] = followStore ? json::value(nullptr) : *chosen;
  }
  return settings;
}

json::value ownLookToSave(const json::value& look, const json::value& storeLook) { return look == storeLook ? json::value(nullptr) : look; }

std::optional<std::string> hiddenCategoriesRefusal(const std::vector<std::string>& shown, const std::vector<std::string>& hidden) {
  const bool oneLeft = std::any_of(shown.begin(), shown.end(), [&](const std::string& id) { return std::find(hidden.begin(), hidden.end(), id) == hidden.end(); });
  // An empty `shown` list is never refused, because there is nothing to keep open.
  if (shown.empty() || oneLeft) return std::nullopt;
  return "En az bir kategori açık kalmalı.";
}

json::object soldOutEntry(const std::string& productId, bool available, TimePoint now, const std::optional<std::string>& timeZone) {
  std::optional<TimePoint> until;
  if (!available) {
    until = businessDayEnd(now, timeZone.value_or("Europe/Istanbul"));
    // If the store's zone (or Istanbul) gives no day end, the overload without a zone is tried; if
    // that also fails, `until` stays null.
    if (!until) until = businessDayEnd(now);
  }
  return {{"itemType", "PRODUCT"}, {"itemId", productId}, {"available", available}, {"until", until ? json::value(formatInstant(*until)) : json::value(nullptr)}};
}

std::vector<RefundableSale> refundableSales(const std::vector<domain::Check>& checks, std::size_t limit) {
  std::vector<RefundableSale> sales;
  for (const auto& check : checks) {
    const auto charges = domain::refundableCharges(check);
    if (charges.empty()) continue;
    // The sale's time is the close time when present, else the open time.
    RefundableSale sale{check.id, check.displayNumber, check.closedAt.value_or(check.openedAt), check.pickupName, check.totals.totalMinor, {}, {}};
    for (const auto& charge : charges)
      sale.charges.push_back({charge.payment->id, charge.payment->paymentType, charge.payment->amountMinor, charge.refundableMinor});
    for (const auto& line : check.lines) {
      if (line.parentLineId || line.status != LineStatus::ACTIVE) continue;
      // The value comes from refunding this one line by its id, so it does not include other
      // lines.
      RefundableLineView view{line.id, line.name, line.quantityMilli, {}, domain::refundValueOfLines(check, std::span(&line.id, 1))};
      for (const auto& child : check.lines)
        if (child.parentLineId == line.id && child.status == LineStatus::ACTIVE) view.options.push_back(child.name);
      sale.lines.push_back(std::move(view));
    }
    sales.push_back(std::move(sale));
  }
  // The highest display number comes first; std::sort leaves equal numbers in no set order.
  // Truncating afterwards keeps the newest, so 50 sales with the default limit give the 40 highest
  // numbers.
  std::sort(sales.begin(), sales.end(), [](const RefundableSale& a, const RefundableSale& b) { return a.displayNumber > b.displayNumber; });
  if (sales.size() > limit) sales.resize(limit);
  return sales;
}

} // namespace kuvel::runtime
