#include "host/kiosk_lock.h"

#include <thread>

namespace kuvel::host {

KioskLock::KioskLock(std::shared_ptr<KeepAwake> keepAwake, Sleep sleep)
    : keepAwake_(std::move(keepAwake)), sleep_(sleep ? std::move(sleep) : Sleep([](std::chrono::seconds s) { std::this_thread::sleep_for(s); })) {}

void KioskLock::set(bool on) {
  const bool was = flag_->exchange(on);
  if (was || !on) return;
  // The thread owns shares of everything it touches, so it may outlive this object.
  std::thread([flag = flag_, keepAwake = keepAwake_, sleep = sleep_] {
    while (flag->load()) {
      keepAwake->hold();
      sleep(kRound);
    }
    keepAwake->release();
  }).detach();
}

} // namespace kuvel::host
