#pragma once
// The `pairing.` methods: the pairing form's default cloud address, and pairing with a code.
#include "api/screen_api.h"

#include <string>

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

void addPairingMethods(ScreenApi& api, runtime::Boot& boot, std::string cloudUrl);

} // namespace kuvel::api
