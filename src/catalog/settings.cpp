/*
 * Builds a single registry on first use, mapping each setting key to its default, its allowed
 * scopes, its parser, its description and whether it is secret, and answers every lookup from it.
 * settingValue reads a flat published map and resolveSetting walks scoped entries from narrowest
 * to widest. Both hand out a parser's accepted, possibly normalised result, and fall back to the
 * registry default when nothing is set or the parser rejects. withoutSecrets removes values of
 * keys flagged secret. A key unknown to the registry passes through withoutSecrets and
 * settingValue, but resolveSetting gives null for it.
 */
#include "catalog/settings.h"

#include "catalog/kiosk_appearance.h"
#include "catalog/scale_label.h"
#include "catalog/setting_rules.h"

#include <boost/json.hpp>

#include <algorithm>

namespace kuvel {
namespace json = boost::json;
namespace rules = setting_rules;

namespace {

// Factory PIN of a kiosk's staff menu until the store sets its own.
constexpr std::string_view factoryKioskStaffPin = "4826";

// Scope lists passed to each definition. Keys using noDevice never take a device-level entry, and
// keys using tenantBrand only consult tenant and brand entries in resolveSetting.
const std::vector<ScopeType> all{ScopeType::TENANT, ScopeType::BRAND, ScopeType::STORE_GROUP, ScopeType::STORE, ScopeType::DEVICE};
const std::vector<ScopeType> noDevice{ScopeType::TENANT, ScopeType::BRAND, ScopeType::STORE_GROUP, ScopeType::STORE};
const std::vector<ScopeType> tenantBrand{ScopeType::TENANT, ScopeType::BRAND};
const std::vector<ScopeType> storeOnly{ScopeType::STORE};

// Builds the default list of acquirers: bank entries first, then meal card entries, each in table
// order. Banks get kind BANK. Meal cards get kind MEAL_CARD plus an extra code field.
json::array defaultAcquirers() {
  static const std::pair<int, const char*> banks[] = {
      {10, "Ziraat Bankası"}, {12, "Halkbank"}, {15, "VakıfBank"}, {32, "TEB"}, {46, "Akbank"},
      {59, "Şekerbank"}, {62, "Garanti BBVA"}, {64, "İş Bankası"}, {67, "Yapı Kredi"}, {91, "Arap Türk Bankası"},
      {92, "Citibank"}, {96, "Freedom Bank"}, {99, "ING"}, {103, "Fibabanka"}, {108, "Turkland Bank"},
      {109, "ICBC Turkey"}, {111, "QNB"}, {115, "Deutsche Bank"}, {122, "Société Générale"}, {123, "HSBC"},
      {124, "Alternatifbank"}, {125, "Burgan Bank"}, {134, "DenizBank"}, {135, "Anadolubank"}, {137, "Hepsi Bank"},
      {143, "Aktif Bank"}, {146, "Odeabank"}, {148, "Intesa Sanpaolo"}, {149, "Bank of China Turkey"}, {157, "Enpara"},
      {158, "Colendi Bank"}, {159, "Fups Bank"}, {160, "Ziraat Dinamik"}, {203, "Albaraka Türk"}, {205, "Kuveyt Türk"},
      {206, "Türkiye Finans"}, {209, "Ziraat Katılım"}, {210, "Vakıf Katılım"}, {211, "Emlak Katılım"},
      {212, "Hayat Finans"}, {213, "T.O.M. Katılım"}, {214, "Dünya Katılım"}, {215, "Adil Katılım"},
      {216, "İktisat Katılım"}, {807, "PTT"}};
  static const std::tuple<int, const char*, const char*> mealCards[] = {
      {10001, "METROPOL", "Metropol"}, {10002, "MULTINET", "Multinet"}, {10003, "SETCARD", "Setcard"},
      {10004, "PLUXEE", "Pluxee (Sodexo)"}, {10005, "EDENRED", "Edenred (Ticket)"}, {10006, "TOKENFLEX", "TokenFlex"},
      {10007, "PAYCELL", "Paycell"}, {10008, "IWALLET", "iWallet"}};
  json::array list;
  for (auto [id, name] : banks) list.push_back(json::object{{"id", id}, {"name", name}, {"kind", "BANK"}});
  for (auto [id, code, name] : mealCards)
    list.push_back(json::object{{"id", id}, {"name", name}, {"kind", "MEAL_CARD"}, {"code", code}});
  return list;
}

json::array defaultDepartments() {
  return {json::object{{"departmentNo", 1}, {"name", "Yemek"}, {"taxCategoryCode", "FOOD_SERVICE"}, {"taxRateBp", 1000}},
          json::object{{"departmentNo", 2}, {"name", "Alkollü içecek"}, {"taxCategoryCode", "ALCOHOL"}, {"taxRateBp", 2000}},
          json::object{{"departmentNo", 2}, {"name", "Genel %20"}, {"taxCategoryCode", "GENERAL"}, {"taxRateBp", 2000}}};
}

// Wraps a plain parse function in a SettingParser, so the add calls below all pass the same parser
// type.
SettingParser fn(std::optional<json::value> (*parse)(const json::value&)) { return parse; }

std::map<std::string, SettingDefinition, std::less<>> buildRegistry() {
  // Makes a fresh parser on each call, so the two mode keys each hold their own copy.
  auto modes = [] { return rules::oneOf({"OFF", "OPTIONAL", "REQUIRED"}); };
  std::map<std::string, SettingDefinition, std::less<>> r;
  // Inserts with map::emplace, so adding a key a second time would leave the first definition in
  // place.
  auto add = [&](const char* key, json::value def, const std::vector<ScopeType>& scopes, SettingParser parse, const char* description) {
    r.emplace(key, SettingDefinition{std::move(def), scopes, std::move(parse), description});
  };
  add("kiosk.pickup_name_mode", "OPTIONAL", all, modes(), "Kioskta sipariş için müşteri adı");
  add("kiosk.idle_reset_seconds", 90, all, rules::integerRange(20, 600), "Menüde hareketsizlik süresi (sn)");
  add("kiosk.payment_idle_seconds", 120, all, rules::integerRange(30, 900), "Ödeme ekranında hareketsizlik süresi (sn)");
  add("kiosk.idle_prompt_seconds", 20, all, rules::integerRange(5, 120), "\"Hâlâ orada mısınız?\" bekleme süresi (sn)");
  add("kiosk.success_seconds", 5, all, rules::integerRange(3, 60), "Teşekkür ekranı süresi (sn)");
  add("kiosk.cash_info_seconds", 15, all, rules::integerRange(5, 120), "Kasada ödeme ekranı süresi (sn)");
  add("scale.flags", scaleFormatsJson(defaultScaleFormats()), all, fn(rules::scaleFlags), "Terazi etiket biçimleri");
  add("staff.discount_limits", json::object{{"WAITER", 0}, {"CASHIER", 10}}, noDevice, fn(rules::discountLimits),
      "Onaysız en yüksek indirim yüzdesi");
  add("staff.role_permissions", json::object{}, noDevice, fn(rules::rolePermissions), "Rol yetkileri");
  add("hub.url", "", noDevice, fn(rules::hubUrl), "Mağaza sunucusu adresi");
  add("kiosk.table_tent", "OFF", all, modes(), "Masa numarası standı");
  add("kiosk.staff_pin", json::string(factoryKioskStaffPin), all, fn(rules::staffPin), "Kiosk personel menüsü PIN'i");
  // Set after insertion because add takes no secret flag. This flag is what makes withoutSecrets
  // drop the PIN's value.
  r.at("kiosk.staff_pin").secret = true;
  add("kiosk.slip_footer", "", all, fn(rules::slipFooter), "Kiosk fişi alt yazısı");
  add("kiosk.hidden_categories", json::array{}, all, fn(rules::hiddenCategories), "Kioskta gizlenen kategoriler");
  add("kiosk.appearance", defaultKioskAppearance(), all, fn(rules::kioskAppearance), "Kiosk görünümü");
  add("kiosk.success_message", json::object{{"tr-TR", "Afiyet olsun!"}, {"en-US", "Enjoy your meal!"}}, all,
      fn(rules::successMessage), "Sipariş sonrası mesaj");
  add("cash_qr.expiry_minutes", 30, noDevice, rules::integerRange(5, 240), "Nakit QR fişi geçerlilik süresi (dk)");
  add("cash.blind_count", true, noDevice, rules::boolean(), "Vardiya kapanışında beklenen nakdi gizle");
  add("fulfillment.auto_complete_minutes", 10, noDevice, rules::integerRange(1, 120), "Hazır siparişin otomatik teslimi (dk)");
  add("kds.warn_minutes", 5, all, rules::integerRange(1, 60), "Mutfak fişi uyarı süresi (dk)");
  add("kds.alert_minutes", 8, all, rules::integerRange(1, 120), "Mutfak fişi gecikme süresi (dk)");
  add("loyalty.point_value_minor", 1, all, rules::integerRange(1, 10000), "Bir puanın değeri (kuruş)");
  // The default main range and standby range do not overlap (100–899 and 1000–1899).
  add("order_number.range", json::object{{"start", 100}, {"end", 899}}, noDevice, fn(rules::numberRange), "Sipariş numarası aralığı");
  add("order_number.standby_range", json::object{{"start", 1000}, {"end", 1899}}, noDevice, fn(rules::numberRange),
      "Yedek sunucu sipariş numarası aralığı");
  add("order_number.fallback_range_size", 20, noDevice, rules::integerRange(5, 200), "Çevrimdışı numara aralığı boyu");
  add("fiscal.tsm_mode", "OFF", noDevice, rules::oneOf({"OFF", "CONFIRM", "AUTO"}), "Yazarkasaya sipariş gönderme");
  add("payment.acquirers", defaultAcquirers(), noDevice, fn(rules::acquirers), "Bankalar ve yemek kartı firmaları");
  add("fiscal.departments", defaultDepartments(), all, fn(rules::departments), "Yazarkasa departmanları");
  add("catalog.tags", json::array{}, tenantBrand, fn(rules::tags), "Ürün etiketleri");
  add("catalog.note_groups", json::array{}, tenantBrand, fn(rules::noteGroups), "Hazır not grupları");
  add("tax.exemption_codes",
      json::array{json::object{{"code", "806"}, {"name", "Tütün mamulleri"}},
                  json::object{{"code", "351"}, {"name", "İstisna olmayan diğer"}},
                  json::object{{"code", "350"}, {"name", "Diğer istisnalar"}}},
      tenantBrand, fn(rules::exemptionCodes), "KDV istisna kodları");
  add("kiosk.picture_library", json::array{}, storeOnly, fn(rules::pictureLibrary), "Kiosk karşılama görselleri");
  // Both account ids default to JSON null.
  add("finance.pos_treasury", json::object{{"cashBoxId", nullptr}, {"bankAccountId", nullptr}}, noDevice,
      fn(rules::posTreasury), "Kasada alınan cari tahsilatların hesabı");
  add("device.update_window", json::object{{"start", "03:00"}, {"end", "05:00"}}, all, fn(rules::updateWindow),
      "Güncelleme saat aralığı");
  return r;
}

} // namespace

// A linear search is enough because each scope list holds at most five entries.
bool SettingDefinition::allows(ScopeType scope) const {
  return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

// A function-local static: built once, on the first call, with thread-safe initialisation. The
// returned reference stays valid for the whole program.
const std::map<std::string, SettingDefinition, std::less<>>& settingsRegistry() {
  static const auto registry = buildRegistry();
  return registry;
}

// The transparent comparator std::less<> lets find take a string_view without building a
// std::string. The returned pointer points into the static map, so it stays valid.
const SettingDefinition* findSetting(std::string_view key) {
  const auto& registry = settingsRegistry();
  auto found = registry.find(key);
  return found == registry.end() ? nullptr : &found->second;
}

// Only known keys flagged secret are dropped. For example, a map holding kiosk.staff_pin and
// kiosk.slip_footer comes back with only kiosk.slip_footer. Keys the registry does not know are
// kept.
json::object withoutSecrets(const json::object& settings) {
  json::object shown;
  for (const auto& [key, value] : settings) {
    const auto* definition = findSetting(key);
    if (!definition || !definition->secret) shown.emplace(key, value);
  }
  return shown;
}

json::value settingValue(const json::object* settings, std::string_view key) {
  // A null settings pointer is treated as an empty map.
  const auto* published = settings ? settings->if_contains(key) : nullptr;
  const auto* definition = findSetting(key);
  // For an unknown key there is no parser to check against, so the raw published value is
  // returned, or JSON null if none was published.
  if (!definition) return published ? *published : json::value(nullptr);
  if (published)
    if (auto accepted = definition->parse(*published)) return std::move(*accepted);
  return definition->defaultValue;
}

json::value resolveSetting(std::string_view key, std::span<const ScopedSetting> entries, const ResolutionContext& context) {
  const auto* definition = findSetting(key);
  if (!definition) return nullptr;
  // Each entry in order points at an optional id, so store group ids are first copied into
  // optionals to share that pointer type. No element is added to groups after this, so the
  // pointers stay valid through the loop.
  std::vector<std::pair<ScopeType, const std::optional<std::string>*>> order;
  std::vector<std::optional<std::string>> groups(context.storeGroupIds.begin(), context.storeGroupIds.end());
  // Narrowest first: device, store, each store group in the caller's order, brand, tenant. The
  // first accepted value wins.
  order.emplace_back(ScopeType::DEVICE, &context.deviceId);
  order.emplace_back(ScopeType::STORE, &context.storeId);
  for (const auto& g : groups) order.emplace_back(ScopeType::STORE_GROUP, &g);
  order.emplace_back(ScopeType::BRAND, &context.brandId);
  order.emplace_back(ScopeType::TENANT, &context.tenantId);

  // For example, for a noDevice key with a rejected store entry and a brand entry of 45 that the
  // parser accepts, the device scope is skipped, the store scope breaks out on the rejection, any
  // group scopes match nothing, and 45 is returned.
  for (const auto& [scope, id] : order) {
    // A scope is skipped when the key does not allow it, or when the context has no id for it or
    // an empty id.
    if (!definition->allows(scope) || !id->has_value() || (*id)->empty()) continue;
    for (const auto& entry : entries) {
      // Within one scope only the first entry matching key, scope and id is considered. Later
      // duplicates are never looked at.
      if (entry.key != key || entry.scopeType != scope || entry.scopeId != **id) continue;
      if (auto accepted = definition->parse(entry.value)) return std::move(*accepted);
      break; // a rejected value lets the next scope speak
    }
  }
  // Reached when no scope gives an accepted value, including when entries is empty.
  return definition->defaultValue;
}

} // namespace kuvel
