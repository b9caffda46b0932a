#pragma once
// The small rules of manual discounts, loyalty points and gift vouchers.
#include "base/clock.h"
#include "domain/check.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kuvel::domain {

// Base: the line with its active descendants, or the check's total. A comp takes the whole base; a
// percentage its share (halves up); otherwise the amount (0 when absent).
std::int64_t discountAmount(const Check& check, const std::optional<std::string>& lineId, bool comp,
                            std::optional<std::int64_t> percentBp, std::optional<std::int64_t> amountMinor);

std::int64_t pointsValueMinor(std::int64_t points, std::int64_t pointValueMinor);
std::int64_t maxRedeemablePoints(double balance, std::int64_t dueMinor, std::int64_t pointValueMinor);

// "HC-XXXX-XXXX-XX" from 10 bytes of the given source (default: the strong source).
using RandomSource = std::function<void(std::span<std::uint8_t>)>;
std::string newVoucherCode(const RandomSource& random = {});

struct Voucher {
  std::string id;
  std::string code;
  std::string status;
  std::optional<std::string> validFrom, validTo;
  std::optional<std::int64_t> minSpendMinor;
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> percentBp;
};

// The Turkish reason a voucher cannot be used now, or nothing.
std::optional<std::string> voucherProblem(const Voucher& voucher, std::int64_t dueMinor, TimePoint now);
std::int64_t voucherDiscount(const Voucher& voucher, std::int64_t dueMinor);

} // namespace kuvel::domain
