/*
 * Computes discounts, loyalty point limits and voucher checks on amounts in kuruş. Products that
 * could overflow are formed in 128 bits and passed through checkSafe. Voucher codes come from ten
 * random bytes, taken from the given source when one is set.
 */
#include "domain/vouchers_loyalty.h"

#include "base/instant.h"
#include "base/money.h"
#include "base/money_text.h"
#include "base/random.h"
#include "domain/payable_portion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kuvel::domain {

std::int64_t discountAmount(const Check& check, const std::optional<std::string>& lineId, bool comp,
                            std::optional<std::int64_t> percentBp, std::optional<std::int64_t> amountMinor) {
  // A line discount's base includes the line's descendants; a check discount uses the check total.
  const std::int64_t base = lineId ? linesTotalMinor(linesWithDescendants(check, std::span(&*lineId, 1))) : check.totals.totalMinor;
  if (comp) return base;
  if (percentBp) {
    const Int128 n = Int128(base) * *percentBp;
    // For a non-negative n this is n/10000 rounded half up. For example, 12345 kuruş at 1500 bp
    // gives 18517500, and (37035000 + 10000) / 20000 = 1852.
    return checkSafe(n >= 0 ? (2 * n + 10000) / 20000 : roundDivWide(n, 10000));
  }
  return amountMinor.value_or(0);
}

std::int64_t pointsValueMinor(std::int64_t points, std::int64_t pointValueMinor) {
  return checkSafe(Int128(points) * std::max<std::int64_t>(1, pointValueMinor));
}

std::int64_t maxRedeemablePoints(double balance, std::int64_t dueMinor, std::int64_t pointValueMinor) {
  // This is floor division, so a negative due rounds down: -150 at 100 per point gives -2, which
  // is later clamped to 0, while 2550 gives 25.
  const std::int64_t byDue = dueMinor / std::max<std::int64_t>(1, pointValueMinor) - (dueMinor < 0 && dueMinor % std::max<std::int64_t>(1, pointValueMinor) ? 1 : 0);
  const double byBalance = std::isfinite(balance) ? std::floor(balance) : 0;
  // The balance is floored and capped at 9e15 before the cast, and a balance that is not finite
  // counts as 0. For example, a balance of 37.9 and a due of 2550 at 100 per point allow 25
  // points.
  return std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(std::min(byBalance, 9.0e15)), byDue));
}

std::string newVoucherCode(const RandomSource& random) {
  static constexpr char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::array<std::uint8_t, 10> bytes{};
  if (random) random(bytes);
  else randomBytes(bytes);
  std::string code = "HC-";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 8) code += '-';
    // The low five bits index the 32-symbol alphabet, producing "HC-" followed by groups of 4, 4
    // and 2 characters.
    code += alphabet[bytes[i] & 0x1f];
  }
  return code;
}

std::optional<std::string> voucherProblem(const Voucher& v, std::int64_t dueMinor, TimePoint now) {
  if (v.status == "REDEEMED") return "Bu çek daha önce kullanılmış";
  if (v.status == "CANCELLED") return "Bu çek iptal edilmiş";
  // A validity date that does not parse is ignored rather than refused.
  if (v.validFrom)
    if (auto from = parseInstant(*v.validFrom); from && *from > now) return "Çek henüz geçerli değil";
  if (v.validTo)
    if (auto to = parseInstant(*v.validTo); to && *to <= now) return "Çekin süresi dolmuş";
  if (v.minSpendMinor && *v.minSpendMinor > dueMinor) return "Çek en az " + formatMoney(*v.minSpendMinor) + " alışverişte geçerli";
  return std::nullopt;
}

std::int64_t voucherDiscount(const Voucher& v, std::int64_t dueMinor) {
  const std::int64_t amount = v.amountMinor ? *v.amountMinor : percentOfMinor(dueMinor, v.percentBp.value_or(0));
  // A fixed amount wins over a percent, and the result is capped at what is due and never
  // negative. For example, 5000 against a due of 3000 gives 3000.
  return std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(0, dueMinor));
}

} // namespace kuvel::domain
