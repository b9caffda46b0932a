/*
 * Builds the JSON bodies and job keys for the hub's print endpoints, and reads the hub's answers
 * into a PrintOutcome with a message for people.
 */
#include "printing/hub_print.h"

#include "base/instant.h"
#include "base/base64.h"
#include "printing/escpos.h"

namespace kuvel::printing {
namespace {

std::string textIn(const boost::json::value& body, std::string_view key) {
  const auto* object = body.if_object();
  const auto* value = object ? object->if_contains(key) : nullptr;
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

} // namespace

HubPrintResult readHubPrintAnswer(const std::optional<HubAnswer>& answer) {
  if (!answer) return {PrintOutcome::OFFLINE, std::string(hubUnreachable)};
  if (answer->status == 200) return {PrintOutcome::PRINTED, {}};
  // 404 is checked before the body is read, so it always means the check is not yet on the hub,
  // whatever error the body names.
  if (answer->status == 404) return {PrintOutcome::FAILED, std::string(checkNotOnHubYet)};
  std::string message = textIn(answer->body, "message");
  if (message.empty()) message = "Hata (" + std::to_string(answer->status) + ")";
  // Only the exact error text NO_PRINTER is told apart. For example, status 500 with no body
  // fields gives FAILED with "Hata (500)".
  const auto outcome = textIn(answer->body, "error") == "NO_PRINTER" ? PrintOutcome::NO_PRINTER : PrintOutcome::FAILED;
  return {outcome, std::move(message)};
}

boost::json::object orderSlipRequest(std::string_view checkId, const std::optional<std::string>& printerId, std::optional<bool> reprint) {
  boost::json::object body{{"slipType", "ORDER_SLIP"}, {"checkId", checkId}};
  if (printerId) body["printerId"] = *printerId;
  if (reprint) body["reprint"] = *reprint;
  return body;
}

boost::json::object cashQrSlipRequest(std::string_view checkId, std::string_view qrToken) {
  return {{"slipType", "CASH_QR_SLIP"}, {"checkId", checkId}, {"qrToken", qrToken}};
}

boost::json::object rawPrintRequest(const Bytes& bytes, const RawJob& job) {
  boost::json::object body{{"key", job.key}, {"data", base64Encode(bytes)}, {"label", job.label}};
  if (job.printerId) body["printerId"] = *job.printerId;
  return body;
}

// Two keys for one device in the same millisecond are equal.
std::string documentJobKey(std::string_view deviceId, TimePoint now) { return std::string(deviceId) + ":" + std::to_string(unixMillis(now)); }

std::string fiscalImageJobKey(std::string_view transactionId, std::size_t index) {
  return std::string(transactionId) + ":" + std::to_string(index);
}

// This always uses 48 columns and cp857, not the kiosk's printer settings; feedBeforeCut and
// drawerPin keep their defaults.
Bytes hubDocumentBytes(const PrintDoc& doc) { return encodeEscPos(doc, {48, CodePage::CP857, std::nullopt}); }

} // namespace kuvel::printing
