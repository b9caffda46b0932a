#pragma once
// The counter's refunds: the paid checks of the last week that can still give money back, what each
// charge has left, and the refund itself through the check's rules and the fiscal device.
#include "api/screen_api.h"

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

void addRefundMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
