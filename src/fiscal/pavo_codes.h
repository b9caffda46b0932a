#pragma once
// The Pavo terminal's vocabulary: payment mediators, tax groups, platform brands, sale status
// names, the error codes with a fixed meaning, and its amounts, which are lira with decimals.
#include "base/enums.h"
#include "domain/payable_portion.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::fiscal {

namespace pavo_error {
inline constexpr std::int64_t kSaleNotFound = 1;
inline constexpr std::int64_t kCancelImpossible = 3;
inline constexpr std::int64_t kCancelImpossibleReturned = 6;
inline constexpr std::int64_t kNoPartialReturn = 111;
inline constexpr std::int64_t kOrderNoUsed = 129;
inline constexpr std::int64_t kNoPartialReturnInfo = 170;
inline constexpr std::int64_t kFault = 204;
} // namespace pavo_error

// 20, 90 and 130: the terminal is working on something else.
bool isBusyCode(std::int64_t code);
// Busy or 204: a sale or collection that meets one fails instead of being refused, so the payment
// flow recovers it through the last transaction.
bool failsAsLostConnection(std::int64_t code);

// Meal-card providers the terminal knows, in the order the capabilities list them.
const std::vector<std::string>& pavoMealCardProviders();
// CASH 1, CARD 2, BANK_TRANSFER 28, ON_ACCOUNT 29; meal cards by provider. Nothing for a type or
// provider the terminal has no mediator for.
std::optional<int> pavoMediator(PaymentType type, std::optional<std::string_view> provider);
// YEMEKSEPETI 200, GETIR 201, TRENDYOL 202, MIGROS 203, any other 204.
int pavoPlatformBrand(std::string_view platform);
// "KDV20", "KDV10", "KDV1"; nothing for any other rate.
std::optional<std::string> pavoTaxGroup(std::int64_t taxRateBp);
// The departments a device selling on Pavo uses instead of the store's fiscal.departments: the
// terminal has none and takes each item by its tax group, so there is one per group (1 for 20 %,
// 2 for 10 %, 3 for 1 %), any tax category ("*"), named "KDV %20" and so on.
std::vector<domain::FiscalDepartment> pavoDepartments();
// "Tamamlandı" for 6, ...; "durum {id}" for a status without a name.
std::string pavoStatusName(std::int64_t statusId);

// Minor units as the terminal's lira: whole lira as integers, others as the nearest double.
boost::json::value pavoLira(std::int64_t minor);
// A lira amount the terminal wrote, in minor units (halves away from zero); absent or not a
// number reads 0.
std::int64_t pavoMinor(const boost::json::value* lira);

// Runs of white space as one space, trimmed.
std::string collapseSpaces(std::string_view text);

} // namespace kuvel::fiscal
