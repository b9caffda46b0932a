/*
 * Turns payment facts into PlannedEvent pairs of type and payload without writing anything;
 * identifiers come from nextId, so a caller's IdSource fixes them for every event built with it.
 */
#include "domain/payment_events.h"

#include "base/ids.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// Copies the identifiers into a JSON array of strings, keeping their order.
json::array idList(const std::vector<std::string>& ids) {
  json::array list;
  for (const auto& id : ids) list.emplace_back(json::string(id));
  return list;
}

} // namespace

std::string nextId(const IdSource& ids) { return ids ? ids() : newId(); }

json::value cardJson(const CardDetails& card) {
  json::object o;
  // Card fields that are absent are left out of the object rather than written as null.
  auto put = [&](const char* key, const std::optional<std::string>& v) {
    if (v) o[key] = *v;
  };
  put("brand", card.brand);
  put("maskedPan", card.maskedPan);
  put("authCode", card.authCode);
  put("rrn", card.rrn);
  put("acquirer", card.acquirer);
  return o;
}

PlannedEvent paymentStarted(const StartedPayment& p) {
  json::object o;
  o["paymentId"] = p.paymentId;
  o["paymentMethodId"] = p.paymentMethodId;
  o["paymentType"] = std::string(enumName(p.paymentType));
  o["amountMinor"] = p.amountMinor;
  o["fiscalDeviceId"] = p.fiscalDeviceId;
  // tenderedMinor is always present, as null when unknown, while the optional fields below are
  // left out entirely when absent.
  o["tenderedMinor"] = p.tenderedMinor ? json::value(*p.tenderedMinor) : json::value(nullptr);
  if (p.transactionId) o["transactionId"] = *p.transactionId;
  if (p.lineIds) o["lineIds"] = idList(*p.lineIds);
  if (p.accountId) o["accountId"] = *p.accountId;
  return {"PAYMENT_STARTED", std::move(o)};
}

PlannedEvent paymentCaptured(const std::string& paymentId, const std::optional<CardDetails>& card) {
  json::object o;
  o["paymentId"] = paymentId;
  // card is written as null, not left out, when the payment has no card details.
  o["card"] = card ? cardJson(*card) : json::value(nullptr);
  return {"PAYMENT_CAPTURED", std::move(o)};
}

PlannedEvent paymentFailed(const std::string& paymentId, const std::string& reason) {
  // The reason keeps only its first 200 bytes.
  return {"PAYMENT_FAILED", json::object{{"paymentId", paymentId}, {"reason", reason.substr(0, 200)}}};
}

PlannedEvent paymentMarkedUnknown(const std::string& paymentId) {
  return {"PAYMENT_MARKED_UNKNOWN", json::object{{"paymentId", paymentId}}};
}

PlannedEvent receiptIssued(const IdSource& ids, const std::string& fiscalDeviceId, const FiscalSaleResult& result,
                           std::int64_t totalMinor, const std::vector<std::string>& paymentIds,
                           const std::optional<std::vector<std::string>>& lineIds) {
  json::object o;
  // Each call draws a fresh receipt identifier, so building the event twice yields two different
  // receipts.
  o["receiptId"] = nextId(ids);
  o["fiscalDeviceId"] = fiscalDeviceId;
  // A missing receipt or Z number becomes an empty string, a missing EKU number becomes null, and
  // a missing device serial is left out.
  o["receiptNo"] = result.receiptNo.value_or("");
  o["zNo"] = result.zNo.value_or("");
  o["ekuNo"] = result.ekuNo ? json::value(*result.ekuNo) : json::value(nullptr);
  if (result.deviceSerial) o["deviceSerial"] = *result.deviceSerial;
  o["totalMinor"] = totalMinor;
  o["paymentIds"] = idList(paymentIds);
  if (lineIds) o["lineIds"] = idList(*lineIds);
  return {"FISCAL_RECEIPT_ISSUED", std::move(o)};
}

} // namespace kuvel::domain
