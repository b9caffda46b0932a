/*
 * Validates Turkish identity and tax numbers by length, digits only, and their check digits.
 * billingNumberFault picks the rule from the record's kind and turns a failure into the cashier's
 * message.
 */
#include "domain/tax_number.h"

#include <algorithm>

namespace kuvel::domain {
namespace {

bool allDigits(std::string_view text, std::size_t length) {
  return text.size() == length && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

int digit(std::string_view text, std::size_t at) { return text[at] - '0'; }

} // namespace

bool validTckn(std::string_view digits) {
  if (!allDigits(digits, 11) || digits[0] == '0') return false;
  const int odd = digit(digits, 0) + digit(digits, 2) + digit(digits, 4) + digit(digits, 6) + digit(digits, 8);
  const int even = digit(digits, 1) + digit(digits, 3) + digit(digits, 5) + digit(digits, 7);
  // The +10 keeps the result between 0 and 9 when 7 times odd is below even. For example, odd 1
  // and even 36 give -29, whose C++ remainder is -9, which becomes 1.
  const int tenth = ((7 * odd - even) % 10 + 10) % 10;
  int firstTen = 0;
  for (std::size_t i = 0; i < 10; ++i) firstTen += digit(digits, i);
  return digit(digits, 9) == tenth && digit(digits, 10) == firstTen % 10;
}

bool validVkn(std::string_view digits) {
  if (!allDigits(digits, 10)) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) {
    // Each of the first nine digits is shifted by 9 minus its position, weighted by a falling
    // power of two and reduced mod 9, with a remainder of zero counting as 9. For example, digit 3
    // at position 0 gives r = 2, then 2 times 512 = 1024, and 1024 mod 9 = 7.
    const int r = (digit(digits, static_cast<std::size_t>(i)) + 9 - i) % 10;
    if (r == 0) continue;
    const int weighted = (r * (1 << (9 - i))) % 9;
    sum += weighted == 0 ? 9 : weighted;
  }
  return digit(digits, 9) == (10 - sum % 10) % 10;
}

std::optional<std::string> billingNumberFault(std::string_view kind, std::string_view taxNumber) {
  // Only "COMPANY" selects the VKN rule; any other kind is checked as a TCKN.
  if (kind == "COMPANY") return validVkn(taxNumber) ? std::nullopt : std::optional<std::string>("Vergi numarası geçersiz");
  return validTckn(taxNumber) ? std::nullopt : std::optional<std::string>("T.C. kimlik numarası geçersiz");
}

} // namespace kuvel::domain
