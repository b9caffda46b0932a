/*
 * Builds the kiosk's flow settings and look from the settings registry and from each catalogue.
 * The three readers below turn one setting into a string, integer or array, and a value of any
 * other JSON type becomes the empty string, 0 or an empty array. refreshKioskSettings lays the
 * kiosk's own catalogue entry over the store's settings before reading them. footerLines splits
 * the slip footer for printing, and kioskSettingsJson gives the screens their view of the record.
 */
#include "runtime/kiosk_settings.h"

#include "base/turkish_text.h"
#include "catalog/settings.h"

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

std::string textSetting(const json::object* settings, std::string_view key) {
  const auto value = settingValue(settings, key);
  return value.is_string() ? std::string(value.get_string()) : std::string();
}

std::int64_t integerSetting(const json::object* settings, std::string_view key) {
  const auto value = settingValue(settings, key);
  // Only integer JSON values count, so a setting stored as 30.0 or "30" reads as 0.
  return value.is_int64() ? value.get_int64() : value.is_uint64() ? static_cast<std::int64_t>(value.get_uint64()) : 0;
}

json::array arraySetting(const json::object* settings, std::string_view key) {
  const auto value = settingValue(settings, key);
  return value.is_array() ? value.get_array() : json::array{};
}

} // namespace

KioskSettings defaultKioskSettings() {
  KioskSettings s;
  // Each read passes no settings object, so every field takes the value settingValue gives with no
  // catalogue, which the header calls the registry's defaults.
  s.pickupNameMode = textSetting(nullptr, "kiosk.pickup_name_mode");
  s.idleResetSeconds = integerSetting(nullptr, "kiosk.idle_reset_seconds");
  s.paymentIdleSeconds = integerSetting(nullptr, "kiosk.payment_idle_seconds");
  s.idlePromptSeconds = integerSetting(nullptr, "kiosk.idle_prompt_seconds");
  s.successSeconds = integerSetting(nullptr, "kiosk.success_seconds");
  s.cashInfoSeconds = integerSetting(nullptr, "kiosk.cash_info_seconds");
  s.successMessage = settingValue(nullptr, "kiosk.success_message");
  s.cashQrExpiryMinutes = integerSetting(nullptr, "cash_qr.expiry_minutes");
  s.tableTent = textSetting(nullptr, "kiosk.table_tent");
  s.appearance = settingValue(nullptr, "kiosk.appearance");
  s.slipFooter = textSetting(nullptr, "kiosk.slip_footer");
  s.hiddenCategories = arraySetting(nullptr, "kiosk.hidden_categories");
  return s;
}

json::value kioskAppearanceFor(const Catalog& catalog, const std::string& deviceId) {
  // The kiosk's own look is used only when setting_rules::kioskAppearance accepts it; a rejected
  // entry falls through to the store's setting rather than failing.
  if (const auto* own = catalog.deviceAppearance.if_contains(deviceId)) {
    if (auto accepted = setting_rules::kioskAppearance(*own)) return std::move(*accepted);
  }
  return settingValue(&catalog.settings, "kiosk.appearance");
}

json::object kioskStoreSettings(const Catalog& catalog, const std::string& deviceId) {
  json::object settings = catalog.settings;
  if (const auto* own = catalog.kioskSettings.if_contains(deviceId); own && own->is_object())
    for (const auto& [key, value] : own->get_object())
      if (!value.is_null()) settings[key] = value;
  return settings;
}

void refreshKioskSettings(KioskSettings& s, const Catalog& catalog, const std::string& deviceId) {
  s.appearance = kioskAppearanceFor(catalog, deviceId);
  const auto merged = kioskStoreSettings(catalog, deviceId);
  // The look is already taken; with no merged settings the other fields keep their current values
  // instead of being reset.
  if (merged.empty()) return;
  const auto* settings = &merged;
  s.tableTent = textSetting(settings, "kiosk.table_tent");
  s.pickupNameMode = textSetting(settings, "kiosk.pickup_name_mode");
  s.idleResetSeconds = integerSetting(settings, "kiosk.idle_reset_seconds");
  s.successSeconds = integerSetting(settings, "kiosk.success_seconds");
  s.slipFooter = textSetting(settings, "kiosk.slip_footer");
  s.hiddenCategories = arraySetting(settings, "kiosk.hidden_categories");
  s.successMessage = settingValue(settings, "kiosk.success_message");
  s.cashQrExpiryMinutes = integerSetting(settings, "cash_qr.expiry_minutes");
}

std::vector<std::string> footerLines(const std::string& slipFooter) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= slipFooter.size()) {
    // When no newline is left, find gives npos and min caps it at the size. For "a\n\nb", this
    // yields "a", then an empty line that is skipped, then "b". An empty footer yields no lines.
    const auto end = std::min(slipFooter.find('\n', start), slipFooter.size());
    const auto line = trimmed(std::string_view(slipFooter).substr(start, end - start));
    if (!line.empty()) lines.emplace_back(line);
    // Stepping to end + 1 past the size ends the loop after the last line, including an empty one
    // after a trailing newline.
    start = end + 1;
  }
  return lines;
}

json::object kioskSettingsJson(const KioskSettings& s) {
  // The look (appearance) is not part of this record either; screens get it separately.
  return {{"pickupNameMode", s.pickupNameMode},
          {"idleResetSeconds", s.idleResetSeconds},
          {"paymentIdleSeconds", s.paymentIdleSeconds},
          {"idlePromptSeconds", s.idlePromptSeconds},
          {"successSeconds", s.successSeconds},
          {"cashInfoSeconds", s.cashInfoSeconds},
          {"successMessage", s.successMessage},
          {"cashQrExpiryMinutes", s.cashQrExpiryMinutes},
          {"tableTent", s.tableTent},
          {"slipFooter", s.slipFooter},
          {"hiddenCategories", s.hiddenCategories}};
}

} // namespace kuvel::runtime
