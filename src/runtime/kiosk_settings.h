#pragma once
// The kiosk's flow settings and look: the registry's defaults at start, then taken again from every
// catalogue (the look from the catalogue's entry for this kiosk, else the store's setting). The
// payment idle, idle prompt and cash info times keep their defaults.
#include "catalog/catalog.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kuvel::runtime {

struct KioskSettings {
  std::string pickupNameMode;
  std::int64_t idleResetSeconds = 0;
  std::int64_t paymentIdleSeconds = 0;
  std::int64_t idlePromptSeconds = 0;
  std::int64_t successSeconds = 0;
  std::int64_t cashInfoSeconds = 0;
  boost::json::value successMessage;
  std::int64_t cashQrExpiryMinutes = 0;
  std::string tableTent;
  boost::json::value appearance;
  std::string slipFooter;
  boost::json::array hiddenCategories;
};

KioskSettings defaultKioskSettings();

// The look for this kiosk: its `deviceAppearance` entry, else the setting `kiosk.appearance`.
boost::json::value kioskAppearanceFor(const Catalog& catalog, const std::string& deviceId);

// The store's settings with this kiosk's own entry (`kioskSettings`) laid over them.
boost::json::object kioskStoreSettings(const Catalog& catalog, const std::string& deviceId);

// Takes the look, and (when the catalogue has settings) the flow settings, from `catalog`.
void refreshKioskSettings(KioskSettings& settings, const Catalog& catalog, const std::string& deviceId);

// The slip footer as lines: trimmed, empty ones left out.
std::vector<std::string> footerLines(const std::string& slipFooter);

// The record as the screens read it (no PIN: the technician PIN is not part of it).
boost::json::object kioskSettingsJson(const KioskSettings& settings);

} // namespace kuvel::runtime
