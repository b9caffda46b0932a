/*
 * Turns the terminal's sale and refund data into the domain's sale results, error outcomes and
 * lookup records. mapPavoSale is the core: it keeps only the sale's own payments, sums those with
 * paid status, and approves only when that covers the total and the sale status is neither 7 nor
 * 11. readPavoSaleLookup reuses mapPavoSale to decide whether a looked-up sale was paid and to
 * take its decline message. Receipt numbers come from the first financial document, falling back
 * to the sale number. readPavoSaleError sorts an error envelope into a lookup of the last sale, a
 * device failure, or a cancelled result.
 */
#include "fiscal/pavo_results.h"

#include "base/turkish_text.h"
#include "fiscal/pavo_codes.h"

#include <boost/json/parse.hpp>

#include <map>

namespace json = boost::json;

namespace kuvel::fiscal {
namespace {

std::optional<std::string> optionalText(const json::value& record, std::string_view name) {
  auto text = textAt(record, name);
  // An empty text is treated as absent, so callers can fall back to another field.
  if (text && text->empty()) return std::nullopt;
  return text;
}

const json::value* firstDocument(const json::value& data) {
  const auto* documents = memberOf(data, "FinancialDocuments");
  // Only the first financial document is read; a missing, non-array or empty list gives nullptr.
  if (!documents || !documents->is_array() || documents->get_array().empty()) return nullptr;
  return &documents->get_array().front();
}

std::optional<std::string> documentNo(const json::value& data) {
  const auto* document = firstDocument(data);
  return document ? optionalText(*document, "InvoiceNo") : std::nullopt;
}

// The sale's own payments (not voids or returns); an entry without an operation type is one.
std::vector<const json::value*> salePayments(const json::value& data) {
  std::vector<const json::value*> payments;
  if (const auto* added = memberOf(data, "AddedPayments"); added && added->is_array())
    for (const auto& payment : added->get_array())
      if (integerAt(payment, "OperationTypeId").value_or(1) == 1) payments.push_back(&payment);
  return payments;
}

// Only StatusId 2 counts as paid; a missing status is unpaid.
bool isPaid(const json::value& payment) { return integerAt(payment, "StatusId") == 2; }

std::string declineMessage(const std::vector<const json::value*>& payments) {
  // Only the first unpaid payment is worded; the loop returns on it.
  for (const auto* payment : payments) {
    if (isPaid(*payment)) continue;
    if (const auto* online = memberOf(*payment, "OnlinePayment")) {
      const auto description = collapseSpaces(textAt(*online, "ResponseDescription").value_or(""));
      if (!description.empty()) {
        const auto code = textAt(*online, "ResponseCode");
        // An empty code or 00 is left off; description "Declined" with code 51 reads "Declined
        // (51)".
        return code && !code->empty() && *code != "00" ? description + " (" + *code + ")" : description;
      }
    }
    // Without a usable description the status decides the wording; status 7 gets its own text.
    return integerAt(*payment, "StatusId") == 7 ? "Ödeme cihazda bırakıldı (kart okutulmadı ya da vazgeçildi)." : "Ödeme alınamadı.";
  }
  // Also the text when there are no payments or every one is paid.
  return "Ödeme alınamadı.";
}

std::optional<std::string> cardBrand(const json::value& online) {
  const auto additional = textAt(online, "AdditionalData");
  if (!additional) return std::nullopt;
  boost::system::error_code error;
  // AdditionalData is JSON inside a text; text that fails to parse gives no brand rather than an
  // error.
  const auto parsed = json::parse(*additional, error);
  if (error) return std::nullopt;
  return optionalText(parsed, "CardBrandText");
}

std::optional<domain::CardDetails> cardOf(const std::vector<const json::value*>& payments) {
  for (const auto* payment : payments) {
    const auto* online = memberOf(*payment, "OnlinePayment");
    // The first payment of type 2 with an online object supplies the card details, paid or not.
    if (integerAt(*payment, "PaymentTypeId") != 2 || !online || !online->is_object()) continue;
    return domain::CardDetails{cardBrand(*online), optionalText(*online, "CardNo"), optionalText(*online, "AuthorizationCode"),
                               optionalText(*online, "AcquirerTransaction"), optionalText(*online, "AcquirerName")};
  }
  return std::nullopt;
}

std::optional<PaymentType> tenderType(std::int64_t paymentTypeId) {
  switch (paymentTypeId) {
  case 1: return PaymentType::CASH;
  case 2:
  // Types 2 and 6 both map to card.
  case 6: return PaymentType::CARD;
  case 3: return PaymentType::MEAL_CARD;
  default: return std::nullopt;
  }
}

// Reported only when every paid tender has a type the port knows.
std::vector<std::pair<PaymentType, std::int64_t>> paidByType(const std::vector<const json::value*>& payments) {
  std::map<PaymentType, std::int64_t> sums;
  for (const auto* payment : payments) {
    if (!isPaid(*payment)) continue;
    const auto type = tenderType(integerAt(*payment, "PaymentTypeId").value_or(0));
    // One paid tender of an unknown type empties the whole list, so a partial breakdown is never
    // reported.
    if (!type) return {};
    sums[*type] += pavoMinor(memberOf(*payment, "Amount"));
  }
  // The map gives one summed entry per type, in PaymentType order.
  return {sums.begin(), sums.end()};
}

} // namespace

std::string pavoReceiptNo(const json::value& data) {
  // The invoice number first, then the sale number, else an empty text.
  if (auto number = documentNo(data)) return *number;
  return optionalText(data, "SaleNumber").value_or("");
}

domain::FiscalSaleResult mapPavoSale(const json::value& data, const std::string& transactionId) {
  const auto payments = salePayments(data);
  std::int64_t paid = 0;
  for (const auto* payment : payments)
    if (isPaid(*payment)) paid += pavoMinor(memberOf(*payment, "Amount"));
  const std::int64_t total = pavoMinor(memberOf(data, "TotalPrice"));
  const auto statusId = integerAt(data, "StatusId").value_or(0);

  domain::FiscalSaleResult result;
  result.transactionId = transactionId;
  // raw keeps the terminal's identifiers for declined and approved sales alike.
  json::object raw{{"saleNumber", textOrNull(optionalText(data, "SaleNumber"))},
                   {"statusId", statusId},
                   {"offline", booleanAt(data, "IsOffline").value_or(false)},
                   {"documentNo", textOrNull(documentNo(data))},
                   {"link", textOrNull(optionalText(data, "SaleInquieryLink"))}};
  result.raw = std::move(raw);
  // Declined when there are no sale payments, the paid sum falls short of the total, or status is
  // 7 or 11: a total of 100.00 with 60.00 paid is declined whatever the status.
  if (payments.empty() || paid < total || statusId == 7 || statusId == 11) {
    result.outcome = "DECLINED";
    result.message = declineMessage(payments);
    return result;
  }
  result.outcome = "APPROVED";
  result.receiptNo = pavoReceiptNo(data);
  // No Z number is read from the sale data, so it is set empty.
  result.zNo = "";
  result.totalMinor = total;
  result.deviceSerial = optionalText(data, "TerminalSerialNo");
  result.card = cardOf(payments);
  result.paidByType = paidByType(payments);
  return result;
}

domain::FiscalSaleResult mapPavoRefund(const json::value& data, const std::string& transactionId, std::int64_t returnMinor) {
  domain::FiscalSaleResult result;
  result.transactionId = transactionId;
  // Data that is not an object, or status 7, reads as the refund left on the device.
  if (!data.is_object() || integerAt(data, "StatusId") == 7) {
    result.outcome = "CANCELLED";
    result.message = "İade cihazda bırakıldı.";
    return result;
  }
  const auto total = pavoMinor(memberOf(data, "TotalPrice"));
  result.outcome = "APPROVED";
  result.receiptNo = pavoReceiptNo(data);
  result.zNo = "";
  // A zero TotalPrice falls back to the plan's return amount.
  result.totalMinor = total == 0 ? returnMinor : total;
  result.deviceSerial = optionalText(data, "TerminalSerialNo");
  return result;
}

PavoSaleError readPavoSaleError(const PavoEnvelope& envelope, bool lookUpOnUsedOrderNo, const std::string& refusedText) {
  const auto code = envelope.errorCode;
  // A used order number leads to a lookup of the last sale only when the caller asks for it;
  // otherwise the checks below handle the code.
  if (code == pavo_error::kOrderNoUsed && lookUpOnUsedOrderNo) return LookUpLastInstead{};
  if (failsAsLostConnection(code))
    return domain::DeviceFailure{std::string(trimmed("Pavo: " + std::to_string(code) + " " + envelope.message))};
  domain::FiscalSaleResult refused;
  refused.outcome = "CANCELLED";
  const auto message = collapseSpaces(envelope.message);
  // An empty message becomes the caller's refusal text with the code appended in brackets.
  refused.message = message.empty() ? refusedText + " (" + std::to_string(code) + ")" : message;
  refused.raw = json::object{{"errorCode", code}};
  return refused;
}

PavoSaleLookup readPavoSaleLookup(const json::value& data) {
  PavoSaleLookup sale;
  sale.orderNo = textAt(data, "OrderNo").value_or("");
  sale.saleNumber = optionalText(data, "SaleNumber");
  sale.statusId = integerAt(data, "StatusId").value_or(0);
  sale.status = pavoStatusName(sale.statusId);
  // paid follows mapPavoSale's approval test, and its decline message is kept only when the sale
  // is not paid.
  const auto mapped = mapPavoSale(data, sale.orderNo);
  sale.paid = mapped.approved();
  sale.totalMinor = pavoMinor(memberOf(data, "TotalPrice"));
  sale.offline = booleanAt(data, "IsOffline").value_or(false);
  sale.documentNo = documentNo(data);
  if (const auto* document = firstDocument(data))
    if (const auto* type = memberOf(*document, "Type")) sale.documentType = optionalText(*type, "Name");
  sale.link = optionalText(data, "SaleInquieryLink");
  if (!sale.paid) sale.message = mapped.message;
  return sale;
}

} // namespace kuvel::fiscal
