/*
 * Builds the whole screen API on one ScreenApi by calling each method group's adder with the parts
 * it needs. It then registers the storage.failed topic, so the topic's shape is described before
 * anything is pushed.
 */
#include "api/screen_methods.h"

#include "api/counter_extra_methods.h"
#include "api/counter_methods.h"
#include "api/counter_screen_methods.h"
#include "api/device_methods.h"
#include "api/fiscal_methods.h"
#include "api/kiosk_methods.h"
#include "api/kitchen_methods.h"
#include "api/pairing_methods.h"
#include "api/account_methods.h"
#include "api/refund_methods.h"
#include "api/shift_methods.h"
#include "api/table_methods.h"

namespace kuvel::api {
namespace {

struct StorageFailure {
  std::string message;
};
KUVEL_RECORD(StorageFailure, (message))

Push<StorageFailure> storageFailedTopic(ScreenApi& api) { return api.topic<StorageFailure>("storage.failed"); }

} // namespace

// Each call makes a new pusher through topic(), which registers the same type again without
// listing it twice.
void pushStorageFailed(ScreenApi& api) { storageFailedTopic(api)({kStorageFailedText}); }

void addScreenMethods(ScreenApi& api, const ScreenParts& parts) {
  addAppMethods(api, parts.host, parts.shell, parts.identity);
  addPairingMethods(api, parts.boot, parts.cloudUrl);
  addDeviceMethods(api, parts.boot, parts.host, parts.store);
  addKioskMethods(api, parts.boot);
  addCounterMethods(api, parts.boot);
  addCounterScreenMethods(api, parts.boot);
  addCounterExtraMethods(api, parts.boot, parts.host, parts.store);
  addFiscalMethods(api, parts.boot);
  addShiftMethods(api, parts.boot);
  addRefundMethods(api, parts.boot);
  addAccountMethods(api, parts.boot);
  addTableMethods(api, parts.boot);
  addKitchenMethods(api, parts.boot, parts.store);
  // The pusher is discarded; this call only adds the topic's description for the generated client.
  storageFailedTopic(api);
}

} // namespace kuvel::api
