#pragma once
// The methods and push topic of the kitchen display and the order status board, over the
// device's kitchen runtime.
#include "api/screen_api.h"

namespace kuvel {
class KeyValueStore;
}
namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

void addKitchenMethods(ScreenApi& api, runtime::Boot& boot, KeyValueStore& store);

} // namespace kuvel::api
