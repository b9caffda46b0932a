#pragma once
// The `kiosk.` methods and the topics of the kiosk screen: the guest's cart and payment through the
// kiosk session, staff sign-in with the technician PIN gate, and the staff area's day report, X and
// Z, refunds, menu hiding and sold-out items, the log, the kiosk's own look and flow, the Pavo
// terminal, printers and hardware settings, and switching the PC off (kiosk_area_methods.cpp). Staff
// methods answer only for a person the core signed in whose role opens their section (kiosk_gate.h);
// no answer carries the device key, the QR key, the bridge token or a PIN.
#include "api/screen_api.h"

namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// Pushes `catalog.changed`, `availability.changed` and `config.changed` for every kiosk runtime the
// boot starts (`link.status` comes through the boot).
void addKioskMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
