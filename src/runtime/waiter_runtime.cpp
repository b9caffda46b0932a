#include "runtime/pos_runtime.h"

namespace kuvel::runtime {

// The waiter handheld sells like the counter on the simulated device, with its own numbers and no
// counter-only parts; without a QR key it makes up one of its own.
std::unique_ptr<SaleRuntime> createWaiterRuntime(SaleRuntimeServices services, const DeviceSettings& settings) {
  for (const auto* value : {&settings.hubUrl, &settings.tenantId, &settings.storeId, &settings.deviceId, &settings.deviceKey}) {
    if (value->empty()) return nullptr;
  }
  return std::make_unique<SaleRuntime>(std::move(services), settings, SaleRuntime::Kind{"waiter", Channel::WAITER, "waiter-demo", false},
                                       domain::NumberRange{940, 959});
}

} // namespace kuvel::runtime
