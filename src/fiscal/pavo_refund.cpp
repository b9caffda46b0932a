/*
 * Builds a Pavo refund from the sale the terminal still holds. planPavoReturn matches each refund
 * row to a sale item, checks its amount against what that item can still return, decides whether
 * the refund amounts to a full cancel and collects the sale's cash payments. pavoCancelInput and
 * pavoPartialReturnInput then turn that plan into the request body for the chosen operation, both
 * starting from the context's referer and receipt fields. The plan must be made first: both
 * builders read its saleId, and the partial return also reads its items and cash payments.
 */
#include "fiscal/pavo_refund.h"

#include "base/domain_error.h"
#include "base/hub_route.h"
#include "base/money_text.h"
#include "fiscal/discount_distribution.h"
#include "fiscal/pavo_codes.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::fiscal {
namespace {

// The same reason text goes on cancels and partial returns.
constexpr const char* kReason = "Müşteri iadesi";

// Whatever arrayAt doesn't find reads as an empty array, so loops over it do nothing.
json::array arrayOf(const json::value& record, std::string_view name) { return arrayAt(record, name).value_or(json::array()); }

json::object commonFields(const PavoSaleContext& context) {
  return {{"RefererApp", context.refererApp}, {"RefererAppVersion", context.refererAppVersion}, {"ReceiptInformation", context.receiptInformation}};
}

// Nothing returned from the item yet: its returnable amount and quantity are still whole.
bool untouched(const json::value& item) {
  // Amounts are compared in minor units; any difference means part of the item was already
  // returned.
  if (pavoMinor(memberOf(item, "ReturnableAmount")) != pavoMinor(memberOf(item, "TotalPriceAmount"))) return false;
  const auto left = integerAt(item, "ReturnableQuantity");
  const auto sold = integerAt(item, "ItemQuantity");
  // When either quantity is missing, only the amount decides.
  return !left || !sold || *left == *sold;
}

} // namespace

PavoReturnPlan planPavoReturn(const json::value& sale, const domain::FiscalRefundRequest& request) {
  // A refund with no lines is refused before any matching.
  if (request.lines.empty()) throw DomainError("EMPTY_RETURN", "İade edilecek ürün yok.");
  std::vector<std::int64_t> totals;
  for (const auto& row : request.lines) totals.push_back(row.totalMinor);
  // shares holds one discount part per row, indexed like request.lines.
  const auto shares = distributeDiscount(totals, request.discountMinor);

  PavoReturnPlan plan;
  // Null when the sale has no Id; it is carried into both request bodies.
  plan.saleId = memberOf(sale, "Id") ? *memberOf(sale, "Id") : json::value(nullptr);
  const auto saleItems = arrayOf(sale, "AddedSaleItems");
  // Marks sale items already claimed, so two rows of the same name take two different items.
  std::vector<bool> matched(saleItems.size(), false);
  for (std::size_t r = 0; r < request.lines.size(); ++r) {
    const auto shape = pavoRowShape(request.lines[r]);
    const std::int64_t amount = request.lines[r].totalMinor - shares[r];
    std::size_t found = saleItems.size();
    // The first unclaimed item with the row's name and a positive returnable amount wins; the loop
    // stops once found is set.
    for (std::size_t i = 0; i < saleItems.size() && found == saleItems.size(); ++i)
      if (!matched[i] && textAt(saleItems[i], "Name") == shape.name && pavoMinor(memberOf(saleItems[i], "ReturnableAmount")) > 0) found = i;
    if (found == saleItems.size())
      throw DomainError("RETURN_ITEM", "\"" + shape.name + "\" Pavo'daki satışta bulunamadı ya da daha önce iade edilmiş.");
    matched[found] = true;
    const auto& item = saleItems[found];
    const auto returnable = pavoMinor(memberOf(item, "ReturnableAmount"));
    // A row of 100.00 with a 10.00 discount share returns 90.00; if its item has only 80.00
    // returnable, the refund is refused.
    if (amount > returnable)
      throw DomainError("RETURN_AMOUNT", "\"" + shape.name + "\" için Pavo'da en çok " + formatAmountPlain(returnable) +
                                             " ₺ iade edilebilir (satışta indirim vardı ya da bir kısmı iade edildi).");
    // Without a ReturnableQuantity the row's own quantity stands in, so the min below is just the
    // row's quantity.
    const auto left = integerAt(item, "ReturnableQuantity").value_or(shape.quantity);
    // Ids and the unit price are copied as the terminal wrote them, SaleId falling back to the
    // sale's Id; the three amounts all carry the discounted row amount.
    json::object returned{{"RelatedSaleItemId", memberOf(item, "Id") ? *memberOf(item, "Id") : json::value(nullptr)},
                          {"SaleId", memberOf(item, "SaleId") ? *memberOf(item, "SaleId") : plan.saleId},
                          {"StatusId", 1},
                          {"Name", textAt(item, "Name").value_or("")},
                          {"IsGeneric", false},
                          {"ItemQuantity", std::min(shape.quantity, left)},
                          {"UnitPriceAmount", memberOf(item, "UnitPriceAmount") ? *memberOf(item, "UnitPriceAmount") : json::value(nullptr)},
                          {"GrossPriceAmount", pavoLira(amount)},
                          {"TotalPriceAmount", pavoLira(amount)},
                          {"ReturnAmount", pavoLira(amount)}};
    // Tax fields are copied only when the item has them.
    for (const char* copied : {"TaxGroupId", "VATRate"})
      if (const auto* value = memberOf(item, copied)) returned[copied] = *value;
    plan.items.push_back(std::move(returned));
    plan.returnMinor += amount;
  }

  // Sums over every sale item, matched or not, so a full cancel needs the rows to return
  // everything left on the sale.
  std::int64_t wholeReturnable = 0;
  bool touched = false;
  for (const auto& item : saleItems) {
    wholeReturnable += pavoMinor(memberOf(item, "ReturnableAmount"));
    touched = touched || !untouched(item);
  }
  // Two items of 50.00 with nothing returned before and rows returning 100.00 give a full cancel;
  // any earlier return or a smaller total gives a partial return.
  plan.fullCancel = !touched && plan.returnMinor == wholeReturnable;

  // Only payments with mediator 1 and an Id are kept, with their voidable amount.
  for (const auto& payment : arrayOf(sale, "AddedPayments"))
    if (integerAt(payment, "PaymentMediatorId") == 1 && memberOf(payment, "Id"))
      plan.cashPayments.push_back({*memberOf(payment, "Id"), pavoMinor(memberOf(payment, "VoidableAmount"))});
  return plan;
}

json::object pavoCancelInput(const PavoReturnPlan& plan, const PavoSaleContext& context) {
  auto sale = commonFields(context);
  sale["Id"] = plan.saleId;
  sale["CancelReason"] = kReason;
  return {{"Sale", std::move(sale)}};
}

json::object pavoPartialReturnInput(const PavoReturnPlan& plan, const domain::FiscalRefundRequest& request, const PavoSaleContext& context) {
  auto sale = commonFields(context);
  sale["RelatedSaleId"] = plan.saleId;
  sale["OrderNo"] = request.transactionId;
  sale["ReturnReason"] = kReason;
  sale["AddedSaleItems"] = plan.items;
  // An empty payment list does not count as all cash, so no payment information is added then.
  const bool allCash = !request.payments.empty() &&
                       std::all_of(request.payments.begin(), request.payments.end(), [](const auto& p) { return p.paymentType == PaymentType::CASH; });
  if (allCash) {
    std::int64_t amount = 0;
    for (const auto& payment : request.payments) amount += payment.amountMinor;
    json::object cash{{"Mediator", 1}, {"Amount", pavoLira(amount)}, {"IsVoid", false}};
    // The first cash payment whose voidable amount covers the whole refund is voided: refunding
    // 30.00 against payments voidable for 20.00 and 50.00 picks the 50.00.
    const auto voidable = std::find_if(plan.cashPayments.begin(), plan.cashPayments.end(), [&](const auto& p) { return p.voidableMinor >= amount; });
    if (voidable != plan.cashPayments.end()) {
      cash["IsVoid"] = true;
      cash["RelatedPaymentId"] = voidable->id;
    }
    // Without a covering payment the cash goes in with IsVoid false and no related payment id.
    sale["PaymentInformations"] = json::array{std::move(cash)};
    sale["SkipAmountCash"] = true;
  }
  return {{"Sale", std::move(sale)}};
}

} // namespace kuvel::fiscal
