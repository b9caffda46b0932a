#pragma once
// Amounts as Turkish text, amounts typed by people, and ages of things on screen.
#include "base/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel {

// "1.234,50 ₺": two decimals, "." between thousands, "," before the kuruş.
std::string formatMoney(std::int64_t amountMinor);
// The same without the currency sign: "1.234,50".
std::string formatMoneyNumber(std::int64_t amountMinor);

// "12.50": the form amounts take inside messages.
std::string formatAmountPlain(std::int64_t amountMinor);

// A typed amount in minor units, or nothing. A text with a comma is Turkish notation ("1.234,5");
// otherwise "." is the decimal point. Negative, unreadable or out-of-range texts give nothing.
std::optional<std::int64_t> parseMoneyText(std::string_view text);

// Whole minutes from `since` to `now` as "7 dk", "1 sa 5 dk", "2 sa" or "3 gün"; never below 0.
std::string formatAge(TimePoint since, TimePoint now);

} // namespace kuvel
