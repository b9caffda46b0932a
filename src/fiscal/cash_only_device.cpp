/*
 * Wraps another fiscal device so only cash sales reach it: sales with any other tender are
 * declined here without calling the wrapped device. Capabilities pass through with the meal-card
 * providers emptied. The constructor keeps the shared pointer so the wrapped device lives as long
 * as this one.
 */
#include "fiscal/cash_only_device.h"

#include <algorithm>

namespace kuvel::fiscal {

void CashOnlyDevice::getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) {
  inner().getCapabilities([reply = std::move(reply)](domain::DeviceResult<domain::FiscalCapabilities> result) {
    // Only a successful result is changed, and errors pass through as they came.
    if (auto* capabilities = std::get_if<domain::FiscalCapabilities>(&result)) capabilities->mealCardProviders.clear();
    reply(std::move(result));
  });
}

void CashOnlyDevice::sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) {
  // `all_of` is true for an empty payment list, so a sale with no tenders is forwarded to the
  // inner device.
  const bool cashOnly = std::all_of(request.payments.begin(), request.payments.end(),
                                    [](const domain::FiscalTender& t) { return t.paymentType == PaymentType::CASH; });
  if (cashOnly) return inner().sale(std::move(request), std::move(reply));
  domain::FiscalSaleResult declined;
  declined.outcome = "DECLINED";
  // The declined result keeps the request's transactionId so the caller can match it to its sale.
  declined.transactionId = request.transactionId;
  declined.message = kNoRegisterForCards;
  reply(std::move(declined));
}

} // namespace kuvel::fiscal
