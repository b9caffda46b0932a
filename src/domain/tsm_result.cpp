/*
 * Reads a terminal's result JSON into DevicePayments and a receipt, converting lira amounts to
 * kuruş exactly. readTsmPayments keeps each payment that has a known type and a positive amount.
 * It names the payment's acquirer from a matching entry in the payment.acquirers list, or from the
 * terminal's own text when no entry matches. It sums the amounts in 128 bits and checks the range
 * only at the end. The receipt gets a device serial only when the result and the kept payments
 * report exactly one distinct serial.
 */
#include "domain/tsm_result.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "base/money_text.h"
#include "base/turkish_text.h"

#include <boost/json/object.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

[[noreturn]] void tooLarge() {
  throw DomainError("AMOUNT_TOO_LARGE", "Cihazdan gelen ödeme tutarı okunamayacak kadar büyük; görevli kontrol edecek.");
}

std::int64_t safe(Int128 minor) {
  // Checks the range against maxSafeInteger in both signs before narrowing to 64 bits.
  if (minor > maxSafeInteger || minor < -maxSafeInteger) tooLarge();
  return static_cast<std::int64_t>(minor);
}

Int128 powerOfTen(int n) {
  Int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// A double holds the nearest binary value to the decimal the terminal wrote; its shortest
// round-trip text is that decimal again, which is then scaled exactly.
std::int64_t decimalLiraToMinor(double lira) {
  // NaN and infinities have no kuruş value and are refused as too large.
  if (!std::isfinite(lira)) tooLarge();
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, lira);
  if (ec != std::errc()) tooLarge();
  const char* at = text;
  // The sign is removed first, so the digits and the rounding work on the magnitude and the sign
  // is applied at the end.
  const bool negative = *at == '-';
  if (negative) ++at;
  Int128 digits = 0;
  int exponent = 0;
  bool fraction = false;
  // Collects every digit into one integer and counts fraction digits as a negative exponent, so
  // "120.5" gives 1205 with exponent -1.
  for (; at != end && *at != 'e'; ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    digits = digits * 10 + (*at - '0');
    if (fraction) --exponent;
  }
  // A scientific form adds its power to the exponent: "1e+21" gives digits 1 with exponent 21, so
  // the scale of 23 is refused below.
  if (at != end) {
    const char* power = at + 1;
    if (power != end && *power == '+') ++power;
    int value = 0;
    std::from_chars(power, end, value);
    exponent += value;
  }
  // For example, 1205 with exponent -1 has scale 1 and gives 12050 kuruş. For 0.125 lira, 125 with
  // exponent -3 has scale -1, so 125 is divided by 10 and rounded.
  const int scale = exponent + 2; // kuruş
  Int128 minor = 0;
  if (scale >= 0) {
    if (scale > 20) tooLarge(); // at most 17 digits, so 10^20 more stays within 128 bits
    minor = digits * powerOfTen(scale);
  } else if (scale >= -36) {
    minor = roundDivWide(digits, powerOfTen(-scale));
  }
  return safe(negative ? -minor : minor);
}

std::optional<PaymentType> paymentTypeOf(std::string_view type) {
  if (type == "CashPayment") return PaymentType::CASH;
  if (type == "CreditCardPayment") return PaymentType::CARD;
  if (type == "MealCardPayment") return PaymentType::MEAL_CARD;
  if (type == "MoneyTransfer") return PaymentType::BANK_TRANSFER;
  // Two type names both map to ON_ACCOUNT.
  if (type == "OpenAccount" || type == "CreditPayment") return PaymentType::ON_ACCOUNT;
  return std::nullopt; // NoPayment and anything unknown
}

std::optional<std::string> textOf(const json::value* v) {
  if (!v) return std::nullopt;
  if (v->is_string()) return std::string(v->as_string());
  // Integers are accepted as text too, so a receipt number sent as 42 reads "42". Doubles and
  // other kinds give nothing.
  if (v->is_int64()) return std::to_string(v->as_int64());
  if (v->is_uint64()) return std::to_string(v->as_uint64());
  return std::nullopt;
}

std::optional<std::string> nonEmptyText(const json::value* v) {
  auto text = textOf(v);
  // Blank text counts as absent, but text that is not blank keeps its surrounding spaces.
  if (text && trimmed(*text).empty()) return std::nullopt;
  return text;
}

const json::value* member(const json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  // A value that is not an object has no members, so lookups on a malformed record give null
  // instead of throwing.
  return o ? o->if_contains(key) : nullptr;
}

bool sameNumber(const json::value& a, const json::value& b) {
  // Ids match by numeric value, so 7 stored signed and 7 stored unsigned compare equal. A value
  // that does not convert to int64 never matches.
  if (!a.is_number() || !b.is_number()) return false;
  std::error_code ea, eb;
  const auto x = a.to_number<std::int64_t>(ea);
  const auto y = b.to_number<std::int64_t>(eb);
  return !ea && !eb && x == y;
}

struct Acquirer {
  // Points into the acquirers array, so that array must outlive the Acquirer.
  const json::object* known = nullptr; // the matching entry of the list
  // The terminal's own name, used when no entry matches.
  std::optional<std::string> givenName;
};

Acquirer findAcquirer(const json::value* given, const json::array& acquirers) {
  Acquirer found;
  if (!given) return found;
  if (given->is_string()) {
    const std::string text(trimmed(given->as_string()));
    if (text.empty()) return found;
    found.givenName = text;
    // A text matches an entry by code in plain upper case or by name compared in Turkish lower
    // case; the first matching entry wins.
    const std::string code = plainUpper(text), name = turkishLower(text);
    for (const auto& entry : acquirers) {
      const auto* c = member(entry, "code");
      const auto* n = member(entry, "name");
      if ((c && c->is_string() && c->as_string() == code) || (n && n->is_string() && turkishLower(n->as_string()) == name)) {
        found.known = &entry.as_object();
        break;
      }
    }
  } else if (given->is_object()) {
    // A record is matched only by its id; its name is kept as the fallback.
    found.givenName = nonEmptyText(member(*given, "name"));
    const auto* id = member(*given, "id");
    for (const auto& entry : acquirers) {
      const auto* entryId = member(entry, "id");
      if (id && entryId && sameNumber(*id, *entryId)) {
        found.known = &entry.as_object();
        break;
      }
    }
  }
  return found;
}

} // namespace

std::optional<std::int64_t> liraToMinor(const json::value& lira) {
  // Integers are multiplied by 100 in 128 bits, so even the largest uint64 reaches the range check
  // instead of overflowing.
  if (lira.is_int64()) return safe(Int128(lira.as_int64()) * 100);
  if (lira.is_uint64()) return safe(Int128(lira.as_uint64()) * 100);
  if (lira.is_double()) return decimalLiraToMinor(lira.as_double());
  return std::nullopt;
}

TsmPayments readTsmPayments(const json::value& result, const json::array& acquirers) {
  TsmPayments read;
  std::vector<std::string> serials;
  auto noteSerial = [&](const json::value* v) {
    auto serial = nonEmptyText(v);
    // Serials are kept distinct, in the order they are first seen.
    if (serial && std::find(serials.begin(), serials.end(), *serial) == serials.end()) serials.push_back(*serial);
  };
  noteSerial(member(result, "deviceSerial"));

  const auto* list = member(result, "payments");
  Int128 total = 0;
  if (list && list->is_array())
    for (const auto& reported : list->as_array()) {
      const auto* type = member(reported, "type");
      const auto paymentType = type && type->is_string() ? paymentTypeOf(type->as_string()) : std::nullopt;
      const auto* amount = member(reported, "amount");
      const auto minor = amount ? liraToMinor(*amount) : std::nullopt;
      // A skipped payment adds nothing to the total or to the serials.
      if (!paymentType || !minor || *minor <= 0) continue;
      noteSerial(member(reported, "deviceSerial"));

      DevicePayment payment{*paymentType, *minor, std::nullopt, std::nullopt};
      const auto* details = member(reported, "details");
      const Acquirer acquirer = findAcquirer(details ? member(*details, "acquirer") : nullptr, acquirers);
      // A matched entry's name takes precedence over the terminal's text. When that entry has no
      // usable name, the payment gets no name even if the terminal sent one.
      const auto name = acquirer.known ? nonEmptyText(acquirer.known->if_contains("name")) : acquirer.givenName;
      if (*paymentType == PaymentType::MEAL_CARD) {
        const auto code = acquirer.known ? nonEmptyText(acquirer.known->if_contains("code")) : std::nullopt;
        // Meal cards record the matched entry's code and fall back to the name.
        payment.provider = code ? code : name;
      } else if (*paymentType == PaymentType::CARD && name) {
        // A card payment carries only the acquirer name; its other card fields stay empty.
        payment.card = CardDetails{std::nullopt, std::nullopt, std::nullopt, std::nullopt, name};
      }
      total += payment.amountMinor;
      read.payments.push_back(std::move(payment));
    }
  // The 128-bit sum can pass 64 bits before this check, so an overflow surfaces as
  // AMOUNT_TOO_LARGE instead of wrapping.
  read.totalMinor = safe(total);

  if (const auto* receipt = member(result, "receipt")) {
    const auto no = nonEmptyText(member(*receipt, "no"));
    const auto zNo = nonEmptyText(member(*receipt, "zNo"));
    // A receipt needs a number or a Z number; whichever is missing becomes empty text.
    if (no || zNo)
      read.receipt = DeviceReceipt{no.value_or(""), zNo.value_or(""), nonEmptyText(member(*receipt, "eruNo")),
                                   serials.size() == 1 ? std::optional(serials.front()) : std::nullopt};
  }
  return read;
}

std::string describePayment(const DevicePayment& payment) {
  std::string kind;
  switch (payment.paymentType) {
  case PaymentType::CASH: kind = "Nakit"; break;
  case PaymentType::CARD:
    kind = payment.card && payment.card->acquirer ? *payment.card->acquirer + " kart" : "kart";
    break;
  case PaymentType::MEAL_CARD: kind = payment.provider ? "Yemek kartı (" + *payment.provider + ")" : "Yemek kartı"; break;
  case PaymentType::BANK_TRANSFER: kind = "EFT/Havale"; break;
  case PaymentType::ON_ACCOUNT: kind = "Açık hesap"; break;
  // Types without a label of their own here use paymentTypeLabel.
  default: kind = paymentTypeLabel(payment.paymentType); break;
  }
  return kind + " " + formatMoney(payment.amountMinor);
}

} // namespace kuvel::domain
