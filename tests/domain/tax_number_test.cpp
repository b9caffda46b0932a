/*
 * Tests the checks for eleven-digit personal numbers and ten-digit company tax numbers. It also
 * tests billingNumberFault, which picks the check by billing kind and returns either nothing or a
 * message for that kind. Each case prints its number on failure, so the failing input is named.
 */
#include "domain/tax_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuvel::domain {
namespace {

struct Case {
  std::string number;
  bool valid;
};

// A valid personal number needs exactly eleven digits, a nonzero first digit, and both check
// digits matching; changing either check digit alone is enough to refuse it.
TEST(TaxNumber, PersonalNumbersCheckBothCheckDigits) {
  for (const auto& c : std::vector<Case>{
           {"10000000146", true},
           {"12345678950", true},
           {"12345678951", false},  // last digit off
           {"12345678940", false},  // tenth digit off
           {"02345678950", false},  // never starts with 0
           {"1234567895", false},   // ten digits
           {"1234567895a", false},
           {"", false},
       })
    EXPECT_EQ(validTckn(c.number), c.valid) << c.number;
}

// Company numbers need exactly ten digits; a letter, one digit too few or one too many, or a wrong
// last digit is refused.
TEST(TaxNumber, CompanyNumbersCheckTheLastDigit) {
  for (const auto& c : std::vector<Case>{
           {"1234567890", true},
           {"9876543217", true},
           {"4567891233", true},
           {"1234567891", false}, // check digit off
           {"9876543210", false},
           {"12345a7890", false},
           {"123456789", false}, // nine digits
           {"12345678901", false},
       })
    EXPECT_EQ(validVkn(c.number), c.valid) << c.number;
}

TEST(TaxNumber, BillingFaultNamesTheKind) {
  EXPECT_EQ(billingNumberFault("INDIVIDUAL", "12345678950"), std::nullopt);
  EXPECT_EQ(billingNumberFault("INDIVIDUAL", "12345678951"), "T.C. kimlik numarası geçersiz");
  // The kind decides which check runs, so an eleven-digit number that passes as personal is
  // refused under COMPANY.
  EXPECT_EQ(billingNumberFault("COMPANY", "12345678950"), "Vergi numarası geçersiz"); // a personal number where a company's goes
  EXPECT_EQ(billingNumberFault("COMPANY", "9876543217"), std::nullopt);
}

} // namespace
} // namespace kuvel::domain
