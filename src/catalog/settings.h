#pragma once
// The settings registry: every key with its default, the scopes it may be set at and the parser
// that accepts or rejects a stored value. Every reader goes through here, so limits and defaults
// are the same everywhere.
#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

// Widest to narrowest.
enum class ScopeType { TENANT, BRAND, STORE_GROUP, STORE, DEVICE };
BOOST_DESCRIBE_ENUM(ScopeType, TENANT, BRAND, STORE_GROUP, STORE, DEVICE)

// Accepts a stored value, possibly normalised (trimmed, lower-cased, unknown members dropped), or
// rejects it with nothing.
using SettingParser = std::function<std::optional<boost::json::value>(const boost::json::value&)>;

struct SettingDefinition {
  boost::json::value defaultValue;
  std::vector<ScopeType> scopes;
  SettingParser parse;
  std::string description; // for editors; devices do not show it
  bool secret = false;     // a PIN or the like: read by the device, never handed to a screen

  bool allows(ScopeType scope) const;
};

const std::map<std::string, SettingDefinition, std::less<>>& settingsRegistry();
const SettingDefinition* findSetting(std::string_view key);
// The settings map without the values of secret keys.
boost::json::object withoutSecrets(const boost::json::object& settings);

struct ScopedSetting {
  std::string key;
  ScopeType scopeType = ScopeType::STORE;
  std::string scopeId;
  boost::json::value value;
};
BOOST_DESCRIBE_STRUCT(ScopedSetting, (), (key, scopeType, scopeId, value))

struct ResolutionContext {
  std::optional<std::string> tenantId;
  std::optional<std::string> brandId;
  std::vector<std::string> storeGroupIds; // in order of precedence
  std::optional<std::string> storeId;
  std::optional<std::string> deviceId;
};

// A key's value from the catalogue's flat settings map, else its default. A published value the
// key's parser rejects is not handed out either: the reader gets the default instead. A key the
// registry does not know gives the map's value or null.
boost::json::value settingValue(const boost::json::object* settings, std::string_view key);

// The most specific accepted value: device, store, each store group in order, brand, tenant,
// skipping scopes the key does not allow and values its parser rejects; else the default.
boost::json::value resolveSetting(std::string_view key, std::span<const ScopedSetting> entries,
                                  const ResolutionContext& context);

// Parsers shared with other readers of the same shapes.
namespace setting_rules {
bool isAssetPath(std::string_view text);
bool isMealCardCode(std::string_view text);
bool isLanguageTag(std::string_view text);
std::optional<boost::json::value> kioskAppearance(const boost::json::value& value);
} // namespace setting_rules

} // namespace kuvel
