#pragma once
// The kiosk lock: while it is on the window refuses to close and a keep-awake thread keeps the
// machine and its display awake, re-asserting that every 30 seconds.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kuvel::host {

// The platform's idle and suspend inhibitor.
class KeepAwake {
public:
  virtual ~KeepAwake() = default;
  virtual void hold() = 0;    // asserted again on every round
  virtual void release() = 0;
};

// For processes without a desktop session to inhibit (serve mode, kuvel-hostctl).
class NoKeepAwake final : public KeepAwake {
public:
  void hold() override {}
  void release() override {}
};

class KioskLock {
public:
  using Sleep = std::function<void(std::chrono::seconds)>;
  static constexpr std::chrono::seconds kRound{30};

  explicit KioskLock(std::shared_ptr<KeepAwake> keepAwake, Sleep sleep = {});

  // The `kiosk_lock` command: an off→on change starts one keep-awake thread.
  void set(bool on);
  // Turns the lock off without waiting; the keep-awake thread ends at its next round.
  void release() { flag_->store(false); }
  bool isOn() const { return flag_->load(); }

private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<KeepAwake> keepAwake_;
  Sleep sleep_;
};

} // namespace kuvel::host
