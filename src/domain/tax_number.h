#pragma once
// The check digits of Turkish identity numbers on invoices: a person's T.C. kimlik numarası (11
// digits) and a company's vergi numarası (10 digits).
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::domain {

bool validTckn(std::string_view digits);
bool validVkn(std::string_view digits);

// Why a billing record's number does not fit its kind (INDIVIDUAL: TCKN, COMPANY: VKN), as the
// cashier reads it; nothing when it fits.
std::optional<std::string> billingNumberFault(std::string_view kind, std::string_view taxNumber);

} // namespace kuvel::domain
