/*
 * Implements RequestCheck's chainable checks. Each method tests one value and either returns the
 * same object unchanged or records a Turkish message through fail, which keeps only the first
 * message. Because every method returns *this, a route chains all its checks and then calls
 * refused once. Later failures in the chain are still evaluated but never replace the first
 * message. Two helpers build message text: one writes grouped numbers, the other tests the date
 * form.
 */
#include "sync/hub_api_checks.h"

#include "base/ids.h"
#include "base/turkish_text.h"

#include <algorithm>
#include <cctype>

namespace kuvel::sync {
namespace {

// 100000000 → "100.000.000", as numbers are written in Turkish.
std::string grouped(std::int64_t value) {
  // The digits are grouped without the sign, and the sign is put back at the end: -1500 gives
  // "-1.500".
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before each digit that starts a group of three counted from the right. For
    // "100000000", nine digits, dots fall before indexes 3 and 6, giving "100.000.000".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

bool isDate(std::string_view text) {
  // Only the shape is checked: ten characters, dashes at indexes 4 and 7, digits at the other
  // eight, month 1–12 and day 1–31.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

} // namespace

RequestCheck& RequestCheck::fail(std::string message) {
  // Only the first message is kept. Later failures in the same chain leave it as it is, so the
  // user sees the earliest problem.
  if (!problem_) problem_ = std::move(message);
  return *this;
}

RequestCheck& RequestCheck::text(std::string_view value, std::size_t min, std::size_t max, std::string_view label) {
  const auto length = characterCount(value);
  if (length >= min && length <= max) return *this;
  // A zero minimum gives "en fazla 500"; any other minimum gives "2–120". That yields messages
  // such as "Ad soyad 2–120 karakter olmalı.".
  const auto range = min == 0 ? "en fazla " + std::to_string(max) : std::to_string(min) + "–" + std::to_string(max);
  return fail(std::string(label) + " " + range + " karakter olmalı.");
}

RequestCheck& RequestCheck::textIfGiven(const std::optional<std::string>& value, std::size_t min, std::size_t max, std::string_view label) {
  return value ? text(*value, min, max, label) : *this;
}

RequestCheck& RequestCheck::trimmedText(std::string_view value, std::size_t min, std::size_t max, std::string_view label) {
  // Only the length check sees the trimmed text; the caller's value is not changed.
  return text(trimmed(value), min, max, label);
}

RequestCheck& RequestCheck::trimmedTextIfGiven(const std::optional<std::string>& value, std::size_t min, std::size_t max, std::string_view label) {
  return value ? trimmedText(*value, min, max, label) : *this;
}

RequestCheck& RequestCheck::integer(std::int64_t value, std::int64_t min, std::int64_t max, std::string_view label) {
  if (value >= min && value <= max) return *this;
  return fail(std::string(label) + " " + grouped(min) + " ile " + grouped(max) + " arasında olmalı.");
}

RequestCheck& RequestCheck::integerIfGiven(const std::optional<std::int64_t>& value, std::int64_t min, std::int64_t max, std::string_view label) {
  return value ? integer(*value, min, max, label) : *this;
}

RequestCheck& RequestCheck::oneOf(std::string_view value, std::initializer_list<std::string_view> options, std::string_view label) {
  // The value must equal one of the listed options exactly, letter case included.
  return require(std::find(options.begin(), options.end(), value) != options.end(), std::string(label) + " geçersiz.");
}

RequestCheck& RequestCheck::oneOfIfGiven(const std::optional<std::string>& value, std::initializer_list<std::string_view> options, std::string_view label) {
  return value ? oneOf(*value, options, label) : *this;
}

RequestCheck& RequestCheck::uuid(std::string_view value, std::string_view label) {
  // Passes when uuidBytes can read the text; the bytes it returns are not kept.
  return require(uuidBytes(value).has_value(), std::string(label) + " geçersiz.");
}

RequestCheck& RequestCheck::date(std::string_view value, std::string_view label) { return require(isDate(value), std::string(label) + " geçersiz."); }

RequestCheck& RequestCheck::dateIfGiven(const std::optional<std::string>& value, std::string_view label) { return value ? date(*value, label) : *this; }

RequestCheck& RequestCheck::atMost(std::size_t count, std::size_t max, std::string_view label) {
  // A count equal to max still passes.
  return require(count <= max, "En fazla " + std::to_string(max) + " " + std::string(label) + " gönderilebilir.");
}

// Every check ends here or in fail, so each returns the same object and the chain can go on.
RequestCheck& RequestCheck::require(bool holds, std::string_view message) { return holds ? *this : fail(std::string(message)); }

} // namespace kuvel::sync
