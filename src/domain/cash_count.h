#pragma once
// Counting the drawer by denomination: the lira's notes and coins, their labels, and what a count
// of pieces adds up to.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace kuvel::domain {

// Notes and coins in minor units, largest first: the rows of a count.
inline constexpr std::array<std::int64_t, 11> kCashDenominations{20000, 10000, 5000, 2000, 1000, 500, 100, 50, 25, 10, 5};
inline constexpr std::int64_t kMaxPiecesPerDenomination = 100000;

// "200 ₺" from one lira on, else "50 kr".
std::string denominationLabel(std::int64_t denominationMinor);

struct CashCount {
  std::map<std::string, std::int64_t> breakdown; // denomination as text → pieces; rows of 0 left out
  std::int64_t totalMinor = 0;
  bool operator==(const CashCount&) const = default;
};

// A count keyed by the denomination as text; a refusal text for a denomination the lira has not
// or a number of pieces outside 0–100000.
std::variant<CashCount, std::string> readCashCount(const std::map<std::string, std::int64_t>& pieces);

} // namespace kuvel::domain
