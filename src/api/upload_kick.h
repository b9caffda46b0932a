#pragma once
// After a screen method that changed what the hub keeps: the outbox goes up now, not at the next
// cycle.
#include "runtime/pos_runtime.h"

namespace kuvel::api {

inline void kickUpload(runtime::SaleRuntime& runtime) {
  if (auto* upload = runtime.upload()) upload->kick();
}

} // namespace kuvel::api
