/*
 * Formats minor units as Turkish-style and plain amounts, parses typed amounts exactly from their
 * decimal digits without floating point, and renders elapsed minutes as short Turkish ages.
 */
#include "base/money_text.h"

#include "base/money.h"

#include <algorithm>
#include <chrono>

namespace kuvel {
namespace {

std::string groupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before each digit that starts a group of three counted from the right: 1234567
    // becomes "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

// Subtracting in unsigned arithmetic gives the magnitude even of the most negative value, which
// has no positive int64.
std::uint64_t magnitude(std::int64_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); }

std::string twoDigits(std::uint64_t v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string formatMoneyNumber(std::int64_t amountMinor) {
  auto m = magnitude(amountMinor);
  return (amountMinor < 0 ? "-" : "") + groupThousands(m / 100) + "," + twoDigits(m % 100);
}

std::string formatMoney(std::int64_t amountMinor) { return formatMoneyNumber(amountMinor) + " ₺"; }

std::string formatAmountPlain(std::int64_t amountMinor) {
  auto m = magnitude(amountMinor);
  return (amountMinor < 0 ? "-" : "") + std::to_string(m / 100) + "." + twoDigits(m % 100);
}

std::optional<std::int64_t> parseMoneyText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  std::string number;
  if (text.find(',') != std::string_view::npos) {
    std::copy_if(text.begin(), text.end(), std::back_inserter(number), [](char c) { return c != '.'; });
    // Every dot is dropped as a thousands mark and only the first comma becomes the point, so
    // "1.234,5" reads as "1234.5" and a second comma makes the text unreadable.
    std::replace(number.begin(), number.begin() + static_cast<long>(number.find(',')) + 1, ',', '.');
  } else {
    number = text;
  }

  // Read [+]digits[.digits][e[+-]digits] exactly, as decimal digits and a point position.
  std::size_t at = 0;
  if (at < number.size() && number[at] == '+') ++at;
  std::string mantissa;
  long point = 0;
  bool seenDigit = false;
  while (at < number.size() && isDigit(number[at])) {
    mantissa.push_back(number[at++]);
    ++point;
    seenDigit = true;
  }
  if (at < number.size() && number[at] == '.') {
    ++at;
    while (at < number.size() && isDigit(number[at])) {
      mantissa.push_back(number[at++]);
      seenDigit = true;
    }
  }
  if (!seenDigit) return std::nullopt;
  if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    int sign = 1;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) sign = number[at++] == '-' ? -1 : 1;
    if (at >= number.size()) return std::nullopt;
    long exponent = 0;
    while (at < number.size() && isDigit(number[at])) {
      // The cap stops a long exponent from overflowing; such a value is then refused by the digit
      // limit or rounds to zero.
      exponent = std::min(exponent * 10 + (number[at++] - '0'), 100000L);
    }
    point += sign * exponent;
  }
  if (at != number.size()) return std::nullopt;

  std::size_t leading = mantissa.find_first_not_of('0');
  if (leading == std::string::npos) return 0;
  mantissa.erase(0, leading);
  // "0.005" gives mantissa "0005" with point 1; after stripping it is "5" with point -2, so kept
  // is 0, no digit is taken, and the next digit 5 rounds up to 1 kuruş.
  point -= static_cast<long>(leading);

  // Keep the digits down to the kuruş; the next digit decides the rounding (halves go up, away
  // from zero, as the amount is never negative here).
  long kept = point + 2;
  if (kept > 17) return std::nullopt; // more digits than any safe amount has
  Int128 minor = 0;
  for (long i = 0; i < kept; ++i)
    minor = minor * 10 + (i < static_cast<long>(mantissa.size()) ? mantissa[static_cast<std::size_t>(i)] - '0' : 0);
  // With kept below zero, even the first digit is finer than a tenth of a kuruş, so the amount
  // rounds to 0: "0.0009" gives 0.
  char next = kept >= 0 && kept < static_cast<long>(mantissa.size()) ? mantissa[static_cast<std::size_t>(kept)] : '0';
  if (next >= '5') ++minor;
  // Rounding up can carry a value just past the safe maximum, so the check comes after it.
  if (minor > maxSafeInteger) return std::nullopt;
  return static_cast<std::int64_t>(minor);
}

std::string formatAge(TimePoint since, TimePoint now) {
  // duration_cast truncates, so 119 seconds count as 1 minute; 65 minutes show as "1 sa 5 dk" and
  // 2900 as "2 gün".
  auto m = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::minutes>(now - since).count());
  if (m < 60) return std::to_string(m) + " dk";
  if (m < 1440) {
    auto h = m / 60, r = m % 60;
    return r == 0 ? std::to_string(h) + " sa" : std::to_string(h) + " sa " + std::to_string(r) + " dk";
  }
  return std::to_string(m / 1440) + " gün";
}

} // namespace kuvel
