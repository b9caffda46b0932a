#pragma once
// The counter's cash shift: the open shift read from the hub, the opening and closing counts of the
// drawer, and pay-ins and pay-outs in between. Amounts are worked out here, never on the page.
#include "api/screen_api.h"

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

void addShiftMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
