#pragma once
// The `kiosk.` methods and the topics of the kiosk screen: the guest's cart and payment through the
// kiosk session, staff sign-in with the technician PIN gate, and the staff area's day report, X and
// Z, refunds, sold-out items and hardware settings. Staff methods answer only for a person signed in
// whose role opens their section; no answer carries the device key, the QR key, the bridge token or
// a PIN.
#include "api/screen_api.h"

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// Pushes `catalog.changed`, `availability.changed` and `config.changed` for every kiosk runtime the
// boot starts (`link.status` comes through the boot).
void addKioskMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
