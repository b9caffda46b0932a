// Opening a check and the details around the order: customer, table, pick-up, parking, vouchers,
// loyalty points and the courier.
#include "domain/check_rules.h"
#include "domain/payload.h"

#include "base/instant.h"
#include "base/turkish_text.h"

#include <algorithm>
#include <regex>

namespace kuvel::domain::rules {

namespace json = boost::json;
using events::Envelope;

namespace {

// A pick-up time may be written with an offset or as a local date or date and time.
bool isDate(const std::string& text) {
  // regex_match needs the whole text to fit: a date alone, or a date with hours and minutes and
  // optionally seconds and a fraction. Offset forms are handled by parseInstant.
  static const std::regex local(R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?)");
  return parseInstant(text).has_value() || std::regex_match(text, local);
}

// The list, made empty when the check has none yet.
template <class T> std::vector<T>& listOf(std::optional<std::vector<T>>& list) { return list ? *list : list.emplace(); }

// Whitespace-only text becomes nothing, so a blank note or label clears the field instead of
// storing spaces.
std::optional<std::string> trimmedOrNull(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = trimmed(*text);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

} // namespace

// Identity fields come from the envelope and the rest from the payload. externalOrder is read only
// when its key is present, and then platform and orderId are required.
Check opened(const Envelope& e) {
  const auto& p = e.payload;
  Check check;
  check.id = e.checkId;
  check.tenantId = e.tenantId;
  check.storeId = e.storeId;
  check.originDeviceId = e.deviceId;
  check.businessDate = payload::text(p, "businessDate");
  check.displayNumber = payload::integer(p, "displayNumber");
  check.channel = payload::enumeration<Channel>(p, "channel");
  check.serviceType = payload::enumeration<ServiceType>(p, "serviceType");
  check.paymentTiming = payload::enumeration<PaymentTiming>(p, "paymentTiming");
  check.currencyCode = payload::text(p, "currencyCode");
  check.catalogVersion = payload::integer(p, "catalogVersion");
  check.pickupName = payload::optionalText(p, "pickupName");
  check.tableTent = payload::optionalText(p, "tableTent");
  check.openedByUserId = payload::optionalText(p, "openedByUserId");
  check.tableId = payload::optionalText(p, "tableId");
  check.sourceCheckId = payload::optionalText(p, "sourceCheckId");
  if (payload::find(p, "externalOrder")) {
    const auto& order = payload::record(p, "externalOrder");
    check.externalOrder = ExternalOrder{payload::text(order, "platform"), payload::text(order, "orderId"),
                                        payload::optionalText(order, "shortCode")};
  }
  check.openedAt = e.occurredAt;
  check.lastHlc = e.hlc;
  return check;
}

void customerAttached(Check& check, const Envelope&, const json::object& p) {
  if (check.status == CheckStatus::VOIDED || check.status == CheckStatus::EXPIRED)
    refuse("INVALID_STATE", "cannot attach a customer to a " + name(check.status) + " check");
  check.customer = p;
}

void pickupTimeSet(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  auto at = payload::optionalText(p, "pickupAt");
  // An absent pickupAt is allowed and clears the time.
  if (at && !isDate(*at)) refuse("INVALID_TIME", "pickup time is not a date");
  check.pickupAt = std::move(at);
}

void tableChanged(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  // The move is accepted only if the sender saw the current table; two absent table ids count as
  // equal. A move based on a stale table is refused instead of overwriting a concurrent move.
  if (check.tableId != payload::optionalText(p, "fromTableId")) refuse("TABLE_STALE", "the check moved to another table meanwhile");
  check.tableId = payload::optionalText(p, "tableId");
}

void loyaltyPoints(Check& check, const Envelope&, const json::object& p) {
  const std::string customerId = payload::text(p, "customerId");
  const auto* attached = check.customer ? check.customer->if_contains("customerId") : nullptr;
  // Points need a customer on the check whose customerId is a string equal to the one in the
  // payload.
  if (!attached || !attached->is_string() || attached->get_string() != customerId)
    refuse("NO_CUSTOMER", "points need the customer of the check");
  const auto points = payload::safeInteger(p, "points");
  if (!points || *points <= 0) refuse("INVALID_POINTS", "points must be a positive whole number");
  Loyalty loyalty = check.loyalty.value_or(Loyalty{});
  // Earning is allowed once per check and works even on voided or expired checks. Any other kind
  // adds to redeemed with an overflow-checked sum and is refused on voided or expired checks.
  if (payload::enumeration<LoyaltyKind>(p, "kind") == LoyaltyKind::EARN) {
    if (loyalty.earned > 0) refuse("ALREADY_EARNED", "points were already earned on this check");
    loyalty.earned = *points;
  } else {
    requireNotVoidedOrExpired(check);
    loyalty.redeemed = checkSafe(Int128(loyalty.redeemed) + *points, "points");
  }
  check.loyalty = loyalty;
}

void voucherIssued(Check& check, const Envelope&, const json::object& p) {
  const auto amount = payload::optionalInteger(p, "amountMinor");
  const auto percent = payload::optionalInteger(p, "percentBp");
  // Exactly one of amount and percentage must be given; both or neither is refused.
  if (amount.has_value() == percent.has_value()) refuse("INVALID_VOUCHER", "a voucher is an amount or a percentage");
  std::string id = payload::text(p, "voucherId");
  // Issuing a voucher id twice is refused; the list is created on the first voucher.
  if (check.vouchersIssued && std::any_of(check.vouchersIssued->begin(), check.vouchersIssued->end(),
                                          [&](const IssuedVoucher& v) { return v.voucherId == id; }))
    refuse("DUPLICATE_VOUCHER", "voucher already issued");
  IssuedVoucher voucher{std::move(id), payload::text(p, "code"), amount, percent, payload::optionalText(p, "validTo")};
  listOf(check.vouchersIssued).push_back(std::move(voucher));
}

void voucherRedeemed(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  std::string id = payload::text(p, "voucherId");
  if (check.vouchersRedeemed && std::any_of(check.vouchersRedeemed->begin(), check.vouchersRedeemed->end(),
                                            [&](const RedeemedVoucher& v) { return v.voucherId == id; }))
    refuse("VOUCHER_USED", "this voucher is already on the check");
  RedeemedVoucher voucher{std::move(id), payload::text(p, "code"), payload::integer(p, "amountMinor")};
  listOf(check.vouchersRedeemed).push_back(std::move(voucher));
}

// A number stand can be returned only once, and with no final-state check, so also after payment.
void tableTentReturned(Check& check, const Envelope& e, const json::object&) {
  if (!check.tableTent) refuse("NO_TABLE_TENT", "this order has no number stand");
  if (check.tableTentReturnedAt) refuse("ALREADY_RETURNED", "the number stand is already back");
  check.tableTentReturnedAt = e.occurredAt;
}

void tableNoteSet(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  check.tableNote = trimmedOrNull(payload::optionalText(p, "note"));
}

void parked(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  if (check.tableId) refuse("INVALID_STATE", "a table check stays on its table; only counter sales are put aside");
  if (check.parked) refuse("ALREADY_PARKED", "this sale is already waiting");
  check.parked = ParkedSale{trimmedOrNull(payload::optionalText(p, "label")), e.occurredAt, e.userId};
}

void unparked(Check& check, const Envelope&, const json::object&) {
  requireNotFinal(check);
  if (!check.parked) refuse("NOT_PARKED", "this sale is not waiting");
  check.parked.reset();
}

void courierAssigned(Check& check, const Envelope& e, const json::object& p) {
  if (check.serviceType != ServiceType::DELIVERY) refuse("INVALID_STATE", "only delivery orders get a courier");
  requireNotVoidedOrExpired(check);
  // The courier can be replaced until departure. The new record clears departure and cash fields.
  if (check.courier && check.courier->departedAt) refuse("COURIER_DEPARTED", "the courier already left with this order");
  check.courier = Courier{payload::text(p, "courierId"), payload::text(p, "courierName"), e.occurredAt,
                          std::nullopt, std::nullopt, std::nullopt};
}

void courierDeparted(Check& check, const Envelope& e, const json::object&) {
  if (!check.courier) refuse("NO_COURIER", "assign a courier first");
  if (check.courier->departedAt) refuse("COURIER_DEPARTED", "already left");
  // The courier can leave only when fulfilment is READY.
  if (check.fulfillmentStatus != FulfillmentStatus::READY) refuse("INVALID_STATE", "fulfillment is " + name(check.fulfillmentStatus));
  check.courier->departedAt = e.occurredAt;
}

void courierCashReturned(Check& check, const Envelope& e, const json::object& p) {
  if (!check.courier || !check.courier->departedAt) refuse("INVALID_STATE", "the courier has not left with this order");
  if (check.courier->cashReturnedAt) refuse("ALREADY_RETURNED", "cash already handed over");
  // The handed-over amount is stored as given, without comparison to the check total.
  const std::int64_t amount = payload::integer(p, "amountMinor");
  check.courier->cashReturnedAt = e.occurredAt;
  check.courier->cashReturnedMinor = amount;
}

} // namespace kuvel::domain::rules
