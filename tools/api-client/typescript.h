#pragma once
// The screens' typed client, written from the screen API's description.
#include "api/screen_api.h"

#include <string>

namespace kuvel::tools {

// The text of ui/common/api.gen.ts. Throws when two different records share a name.
std::string typescriptClient(const api::ScreenApi& api);

} // namespace kuvel::tools
