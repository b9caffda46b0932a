#pragma once
// The counter's customer accounts: collections (the fiscal register first when the account has
// open items, then the hub, then the receipt slip), payments out of the drawer, the moves made at
// counters and their reversal. Each form carries one identifier, made here, that the hub stores
// once: a collection retried after a lost answer is not booked twice.
#include "api/screen_api.h"

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// "{amount} borçlu" above 0, "{amount} alacaklı" below 0, "bakiye yok" at 0.
std::string accountBalanceText(std::int64_t balanceMinor);

void addAccountMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
