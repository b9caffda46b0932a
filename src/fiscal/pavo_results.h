#pragma once
// What a Pavo terminal's answers mean for the port: a sale's `Data` as a sale result (paid,
// declined, with card and tenders), a refund's `Data`, the error envelopes of sales, and a sale
// looked up by number.
#include "domain/fiscal_device.h"
#include "fiscal/pavo_link.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <variant>

namespace kuvel::fiscal {

// `Data` of CompleteSale, CurrentSale or GetSaleResult: APPROVED or DECLINED.
domain::FiscalSaleResult mapPavoSale(const boost::json::value& data, const std::string& transactionId);

// `Data` of CancelSale or PartialReturn (null when the answer had none): APPROVED, or CANCELLED
// "İade cihazda bırakıldı." when missing or left on the terminal. A total of 0 reads as `returnMinor`.
domain::FiscalSaleResult mapPavoRefund(const boost::json::value& data, const std::string& transactionId, std::int64_t returnMinor);

// An error envelope of a sale or collection: a refusal to return, a failure the payment flow
// recovers from (busy, 204), or — for a sale's order number already used — a look-up instead.
struct LookUpLastInstead {};
using PavoSaleError = std::variant<domain::FiscalSaleResult, domain::DeviceFailure, LookUpLastInstead>;
// `refusedText` words a refusal without a message ("Pavo satışı kabul etmedi").
PavoSaleError readPavoSaleError(const PavoEnvelope& envelope, bool lookUpOnUsedOrderNo, const std::string& refusedText);

// A sale as the counter's look-up shows it.
struct PavoSaleLookup {
  std::string orderNo;
  std::optional<std::string> saleNumber;
  std::int64_t statusId = 0;
  std::string status;
  bool paid = false;
  std::int64_t totalMinor = 0;
  bool offline = false;
  std::optional<std::string> documentNo;
  std::optional<std::string> documentType;
  std::optional<std::string> link;
  std::optional<std::string> message; // why it is not paid
};
PavoSaleLookup readPavoSaleLookup(const boost::json::value& data);

// The first `FinancialDocuments` entry's `InvoiceNo`, else `SaleNumber`, else empty.
std::string pavoReceiptNo(const boost::json::value& data);

} // namespace kuvel::fiscal
