#pragma once
// The device's own settings under `device:settings`: fiscal device, full screen, start at log-on,
// the kitchen display's station and the local receipt printer. A stored record is merged over the
// defaults field by field; an unreadable one gives the defaults. The bridge token is a secret: the
// screens see only whether one is set, and an edit without a token keeps the stored one.
#include "base/key_value_store.h"
#include "printing/printer_settings.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace kuvel::runtime {

inline constexpr const char* kSettingsKey = "device:settings";

boost::json::object defaultLocalSettings();

// The stored record over the defaults.
boost::json::object readLocalSettings(const KeyValueStore& store);

bool kioskFullscreen(const boost::json::object& settings);
bool autostart(const boost::json::object& settings);
std::optional<printing::PrinterSettings> localPrinter(const boost::json::object& settings);

// What the settings screen may see: the record without the bridge token, with `hasToken` instead.
boost::json::object settingsForScreen(const boost::json::object& settings);

// The screen's edit over the stored record: known fields only, each checked; the bridge token is
// kept when the edit carries none. Nothing, with `error` in Turkish, when a field is malformed.
std::optional<boost::json::object> settingsFromScreen(const boost::json::object& edit, const boost::json::object& stored, std::string& error);

} // namespace kuvel::runtime
