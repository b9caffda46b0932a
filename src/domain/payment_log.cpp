/*
 * Turns payment log entries into the Turkish lines shown to the cashier, strips card-looking keys
 * from vendor data before it is logged, and passes entries to the log callback. scrubVendorData
 * relies on looksSecret to filter keys, and writePaymentLog keeps any exception thrown by the log
 * out of the payment.
 */
#include "domain/payment_log.h"

#include "base/money_text.h"
#include "base/turkish_text.h"

#include <algorithm>
#include <cctype>

namespace kuvel::domain {
namespace {

// Matches substrings of the lowercased key, so "companyName" is dropped because it contains "pan".
// "masked" is checked first and wins, so "maskedPan" is kept.
bool looksSecret(std::string_view key) {
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("masked") != std::string::npos) return false;
  for (std::string_view word : {"pan", "track", "cvv", "cvc", "pin", "expiry", "cardnumber"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}


} // namespace

std::string paymentLogText(const PaymentLogEntry& e) {
  const std::string amount = formatAmountPlain(e.amountMinor);
  if (e.event == "SALE_STARTED") return "Ödeme başladı: " + amount + " (" + std::string(enumName(e.paymentType)) + ")";
  if (e.event == "SALE_APPROVED") return "Ödeme onaylandı: " + amount + ", fiş " + e.receiptNo.value_or("-");
  // The device's message is preferred over the outcome code; "sebep yok" is used only when neither
  // is set.
  if (e.event == "SALE_DECLINED") return "Ödeme reddedildi: " + (e.message ? *e.message : e.outcome ? *e.outcome : "sebep yok");
  if (e.event == "TOTAL_MISMATCH") {
    auto n = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    return "ÖKC toplamı uyuşmadı: beklenen " + n(e.expectedTotalMinor) + ", cihaz " + n(e.deviceTotalMinor);
  }
  if (e.event == "DEVICE_ERROR") return "ÖKC hatası: " + (e.message ? *e.message : e.error ? e.error->message : "bilinmiyor");
  if (e.event == "RECOVERY") return "Kurtarma: " + e.outcome.value_or("");
  // An event without its own wording is shown by its raw name.
  return e.event;
}

std::optional<boost::json::object> scrubVendorData(const boost::json::value& raw) {
  const auto* record = raw.if_object();
  if (!record) return std::nullopt;
  boost::json::object kept;
  for (const auto& [key, value] : *record) {
    if (looksSecret(key)) continue;
    // Strings are cut to 200 characters. Arrays and nested objects match neither branch and are
    // dropped whole.
    if (value.is_string()) kept[key] = firstCharacters(value.as_string(), 200);
    else if (value.is_number() || value.is_bool() || value.is_null()) kept[key] = value;
  }
  // An empty result becomes nothing, so the entry carries no vendor field rather than an empty
  // record.
  if (kept.empty()) return std::nullopt;
  return kept;
}

void writePaymentLog(const PaymentLog& log, const PaymentLogEntry& entry) noexcept {
  if (!log) return;
  // Every exception from the log is swallowed, so a broken log can never fail or stop a payment.
  try {
    log(entry);
  } catch (...) {
  }
}

} // namespace kuvel::domain
