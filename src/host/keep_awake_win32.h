#pragma once
// The kiosk lock's keep-awake on Windows: the thread execution state. It belongs to the thread
// that sets it, which is the keep-awake thread itself.
#include "host/kiosk_lock.h"

namespace kuvel::host {

class ExecutionStateKeepAwake final : public KeepAwake {
public:
  void hold() override;    // ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED
  void release() override; // ES_CONTINUOUS alone
};

} // namespace kuvel::host
