#pragma once
// The body of the bridge's /sale for the Inpos register, built from a sale or refund of the fiscal
// device port: rows with their discount shares and register sections, tenders as register payment
// types. Every rule the register would refuse is checked here first, as a DomainError.
#include "domain/fiscal_device.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace kuvel::fiscal {

struct InposOptions {
  boost::json::array acquirers; // the payment.acquirers setting
  // How a platform-prepaid payment is registered; nothing: such a payment is refused.
  std::optional<std::string> platformPrepaidAs = "BANK_TRANSFER";
  std::int64_t quantityScale = 1000;

  // With the built-in acquirer list.
  static InposOptions withDefaults();
};

// DomainError DISCOUNT_TOO_LARGE, TOTAL_MISMATCH ("satırlar {total}, beklenen {expected}"),
// PAYMENT_MISMATCH ("ödeme {sum}, toplam {total}"), DEPARTMENT_MISSING (a section outside 1..255)
// or PAYMENT_TYPE_UNSUPPORTED, in that order of checking.
boost::json::object inposSaleBody(const domain::FiscalSaleRequest& sale, const InposOptions& options, std::size_t maxLineNameLength);

// A return: the rows less the refund's discount are what is paid back, with the footer line
// "İade: {originalReceiptNo}".
boost::json::object inposReturnBody(const domain::FiscalRefundRequest& refund, const InposOptions& options, std::size_t maxLineNameLength);

} // namespace kuvel::fiscal
