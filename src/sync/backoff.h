#pragma once
// Waits that double after each failure, with jitter: the n-th delay is d = min(max, base × 2^(n−1))
// made random between d/2 and d.
#include <cstdint>
#include <functional>
#include <optional>

namespace kuvel::sync {

class Backoff {
public:
  // `random` answers a number in [0, 1); tests pass a fixed one.
  Backoff(std::int64_t baseMs, std::int64_t maxMs, std::function<double()> random = {});

  // Counts a failure and answers its delay in milliseconds, raised to `floorMs` and capped at max.
  std::int64_t fail(std::optional<std::int64_t> floorMs = std::nullopt);
  void succeed() { failures_ = 0; }
  int failures() const { return failures_; }

private:
  std::int64_t baseMs_;
  std::int64_t maxMs_;
  std::function<double()> random_;
  int failures_ = 0;
};

} // namespace kuvel::sync
