// The cashier session's discounts: manual ones, campaigns, loyalty points and vouchers, and what
// a guest earns when a sale is done.
#include "catalog/menus.h"
#include "catalog/settings.h"
#include "domain/campaigns.h"
#include "domain/cashier_internal.h"
#include "domain/line_discounts.h"
#include "domain/payable_portion.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// Reads loyalty.point_value_minor from the catalogue settings; no catalogue, a non-integer value
// or anything below 1 gives 1, so a point is worth at least one minor unit (setting 0 gives 1,
// setting 250 gives 250).
std::int64_t pointValueOf(const Catalog* catalog) {
  const auto value = settingValue(catalog ? &catalog->settings : nullptr, "loyalty.point_value_minor");
  return value.is_int64() ? std::max<std::int64_t>(1, value.get_int64()) : 1;
}

// Channel and service type come from the check itself, the category index from the categories
// visible on that channel at `at`, and the point value from the same catalogue.
CampaignContext campaignContext(const Check& check, const Catalog& catalog, TimePoint at) {
  CampaignContext context;
  context.at = at;
  context.timeZone = std::string(catalog.scheduleTimeZone());
  context.channel = check.channel;
  context.serviceType = check.serviceType;
  context.categoriesOf = categoriesIndex(visibleCategories(catalog, check.channel, at));
  context.hasCustomer = check.customer.has_value();
  context.pointValueMinor = pointValueOf(&catalog);
  return context;
}

// Only a customer object holding a string customerId counts; any other shape is treated as no
// customer, which refuses redemption and skips earning points.
std::optional<std::string> customerIdOf(const Check& check) {
  const auto* id = check.customer ? check.customer->if_contains("customerId") : nullptr;
  if (!id || !id->is_string()) return std::nullopt;
  return std::string(id->get_string());
}

// A check-level discount (lineId null) without approver, used for loyalty and voucher redemptions.
json::object discount(std::string id, std::int64_t amountMinor, const char* reasonCode) {
  return json::object{{"adjustmentId", std::move(id)}, {"adjustmentType", "DISCOUNT"}, {"amountMinor", amountMinor},
                      {"lineId", nullptr},         {"reasonCode", reasonCode}};
}

} // namespace

// Uses the session's catalogue, otherwise asks the configured provider; with neither, pointValueOf
// falls back to 1.
std::int64_t CashierSession::pointValueMinor() const {
  const auto catalog = catalog_ ? catalog_ : (config_.catalog ? config_.catalog() : nullptr);
  return pointValueOf(catalog.get());
}

// What is left to take off the target: the line's value less the discounts already on it, or the
// check's total.
std::int64_t CashierSession::discountRoom(const std::optional<std::string>& lineId) const {
  const Check& check = requireCurrent();
  if (!lineId) return check.totals.totalMinor;
  // With comp set the line's full value comes back; the discounts already on the line are taken
  // off and a negative rest clamps to 0, e.g. value 5000 with 6000 of discounts gives 0.
  const std::int64_t value = domain::discountAmount(check, lineId, true, std::nullopt, std::nullopt);
  return std::max<std::int64_t>(0, value - lineDiscountsMinor(check, *lineId));
}

std::int64_t CashierSession::discountAmount(const DiscountRequest& r) const {
  // Rates and amounts come from the screen: checked before any arithmetic.
  if (r.percentBp && (*r.percentBp <= 0 || *r.percentBp > 10000))
    throw DomainError("AMOUNT_INVALID", "indirim oranı %0,01 ile %100 arasında olmalı");
  // percentBp is in basis points, so 1 to 10000 covers 0.01% to 100%.
  if (r.amountMinor && (*r.amountMinor <= 0 || *r.amountMinor > maxSafeInteger))
    throw DomainError("AMOUNT_INVALID", "indirim tutarı sıfırdan büyük olmalı");
  // A comp of a line takes what is still charged for it.
  if (r.comp && r.lineId) return discountRoom(r.lineId);
  // Any other request, including a comp of the whole check, is priced by domain::discountAmount
  // from the percentage or fixed amount.
  return domain::discountAmount(requireCurrent(), r.lineId, r.comp, r.percentBp, r.amountMinor);
}

DiscountWeight CashierSession::discountWeight(const DiscountRequest& request) const {
  // The weight is computed from the resolved amount, so it runs the same input checks as applying.
  return manualDiscountWeight(requireCurrent(), request.lineId, discountAmount(request));
}

void CashierSession::applyDiscount(const DiscountRequest& request, const std::string& reasonCode,
                                   const std::optional<std::string>& approvedByUserId) {
  // Checks run in order: line already comped, amount above zero, amount within the room; only then
  // is one ADJUSTMENT_APPLIED emitted, e.g. room 3000 and a request of 3500 gives
  // AMOUNT_TOO_LARGE.
  if (request.comp && request.lineId && lineComped(requireCurrent(), *request.lineId))
    throw DomainError("LINE_COMPED", "Bu ürün zaten ikram edildi");
  const std::int64_t amount = discountAmount(request);
  if (amount <= 0) throw DomainError("AMOUNT_INVALID", "indirim tutarı sıfırdan büyük olmalı");
  if (amount > discountRoom(request.lineId)) throw DomainError("AMOUNT_TOO_LARGE", "indirim tutarı aşıyor");
  emit("ADJUSTMENT_APPLIED", json::object{{"adjustmentId", newId()},
                                          {"adjustmentType", request.comp ? "COMP" : "DISCOUNT"},
                                          {"amountMinor", amount},
                                          {"lineId", orNull(request.lineId)},
                                          {"reasonCode", reasonCode},
                                          {"approvedByUserId", orNull(approvedByUserId)}});
}

// Plans campaign discounts without emitting them: none without a check, catalogue or campaign, on
// platform and kiosk checks, once anything is paid, or when an adjustment with reason CAMPAIGN is
// already on the check.
std::vector<PlannedEvent> CashierSession::plannedCampaigns() const {
  if (!current_ || !catalog_ || catalog_->campaigns.empty()) return {};
  const Check& check = *current_;
  if (check.channel == Channel::DELIVERY_PLATFORM || check.channel == Channel::KIOSK || check.totals.paidMinor > 0) return {};
  for (const auto& a : check.adjustments)
    if (a.reasonCode == "CAMPAIGN") return {};
  std::vector<CheckLine> lines;
  // Only active lines are handed to campaign evaluation, as copies.
  for (const CheckLine* l : activeLines(check)) lines.push_back(*l);
  return campaignAdjustments(lines, readCampaigns(catalog_->campaigns), campaignContext(check, *catalog_, now()), config_.ids);
}

std::int64_t CashierSession::applyCampaigns() {
  std::int64_t sum = 0;
  // Emits the planned events in order and returns the sum of their amountMinor; at() throws if a
  // planned payload lacks that field.
  for (auto& e : plannedCampaigns()) {
    sum += e.payload.at("amountMinor").as_int64();
    emit(e.type, std::move(e.payload));
  }
  return sum;
}

void CashierSession::redeemPoints(std::int64_t points, double balance) {
  const Check& check = requireCurrent();
  const auto customerId = customerIdOf(check);
  if (!customerId) throw DomainError("NO_CUSTOMER", "puan için önce müşteri seçin");
  const std::int64_t value = pointValueMinor();
  // The cap comes from the guest's balance, the amount due and the point value; anything outside 1
  // to that cap is refused before the discount and then the LOYALTY_POINTS REDEEM record are
  // emitted.
  const std::int64_t most = maxRedeemablePoints(balance, check.totals.dueMinor, value);
  if (points < 1 || points > most) throw DomainError("POINTS_INVALID", "en fazla " + std::to_string(most) + " puan kullanılabilir");
  emit("ADJUSTMENT_APPLIED", discount(newId(), pointsValueMinor(points, value), "LOYALTY"));
  emit("LOYALTY_POINTS", json::object{{"customerId", *customerId}, {"kind", "REDEEM"}, {"points", points}});
}

void CashierSession::redeemVoucher(const Voucher& voucher) {
  const Check& check = requireCurrent();
  // A voucher is used at most once per check; voucherProblem then judges it against the due and
  // the clock, and its text becomes the error message.
  if (check.vouchersRedeemed)
    for (const auto& v : *check.vouchersRedeemed)
      if (v.voucherId == voucher.id) throw DomainError("VOUCHER_USED", "bu çek bu siparişte zaten kullanıldı");
  if (auto problem = voucherProblem(voucher, check.totals.dueMinor, now())) throw DomainError("VOUCHER_INVALID", *problem);
  const std::int64_t amount = voucherDiscount(voucher, check.totals.dueMinor);
  if (amount <= 0) throw DomainError("AMOUNT_INVALID", "indirim tutarı sıfırdan büyük olmalı");
  emit("ADJUSTMENT_APPLIED", discount(newId(), amount, "VOUCHER"));
  emit("VOUCHER_REDEEMED", json::object{{"voucherId", voucher.id}, {"code", voucher.code}, {"amountMinor", amount}});
}

void CashierSession::rewardGuest(const CheckWriter& writer, const Catalog* catalog) {
  // Cleared first, so a call that returns early leaves no vouchers from an earlier sale; no
  // catalogue or a platform check earns nothing.
  lastIssuedVouchers_.clear();
  if (!catalog || writer.current().channel == Channel::DELIVERY_PLATFORM) return;
  const auto campaigns = readCampaigns(catalog->campaigns);
  const TimePoint at = now();
  const auto context = campaignContext(writer.current(), *catalog, at);

  std::int64_t points = 0;
  json::array campaignIds;
  for (const auto& award : pointsToEarn(writer.current(), campaigns, context)) {
    points += award.points;
    // Every award's points are summed, but only the first 50 campaign ids are listed on the event.
    if (campaignIds.size() < 50) campaignIds.push_back(json::value(award.campaignId));
  }
  // Points are emitted only when the check has a customer id and the sum is positive.
  if (const auto customerId = customerIdOf(writer.current()); customerId && points > 0)
    writer.emit("LOYALTY_POINTS", json::object{{"customerId", *customerId}, {"kind", "EARN"}, {"points", points},
                                               {"campaignIds", std::move(campaignIds)}});

  // Vouchers are issued even without a customer: each gets a new id and code, the event carries
  // only the fields that are set, and the issued vouchers are kept in lastIssuedVouchers_.
  for (const auto& v : vouchersToIssue(writer.current(), campaigns, context, at)) {
    IssuedVoucher issued{newId(), newVoucherCode(), v.amountMinor, v.percentBp, v.validTo};
    json::object payload{{"voucherId", issued.voucherId}, {"code", issued.code}, {"validTo", v.validTo}, {"campaignId", v.campaignId}};
    if (v.amountMinor) payload["amountMinor"] = *v.amountMinor;
    if (v.percentBp) payload["percentBp"] = *v.percentBp;
    if (v.minSpendMinor) payload["minSpendMinor"] = *v.minSpendMinor;
    writer.emit("VOUCHER_ISSUED", std::move(payload));
    lastIssuedVouchers_.push_back(std::move(issued));
  }
}

} // namespace kuvel::domain
