/*
 * Computes jittered exponential retry delays from a count of consecutive failures, with a random
 * source that can be replaced.
 */
#include "sync/backoff.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kuvel::sync {

Backoff::Backoff(std::int64_t baseMs, std::int64_t maxMs, std::function<double()> random) : baseMs_(baseMs), maxMs_(maxMs), random_(std::move(random)) {
  if (!random_) {
    // The default source is a randomly seeded 64-bit Mersenne Twister drawing uniformly from [0,
    // 1).
    random_ = [engine = std::mt19937_64(std::random_device{}())]() mutable { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); };
  }
}

std::int64_t Backoff::fail(std::optional<std::int64_t> floorMs) {
  ++failures_;
  // The exponent is capped at 30. E.g. with base 1000 on the third failure, d = 4000, and a random
  // value of 0.5 gives 3000 ms.
  const double doubled = static_cast<double>(baseMs_) * std::ldexp(1.0, std::min(failures_ - 1, 30));
  const double d = std::min(static_cast<double>(maxMs_), doubled);
  auto delay = static_cast<std::int64_t>(std::llround(d / 2 + d / 2 * random_()));
  // The floor can raise the delay, but the result is still capped at max.
  if (floorMs) delay = std::min(maxMs_, std::max(delay, *floorMs));
  return delay;
}

} // namespace kuvel::sync
