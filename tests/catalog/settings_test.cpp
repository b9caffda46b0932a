/*
 * Tests the settings registry: resolveSetting picks a key's value from scoped entries by
 * specificity, each key's parser accepts, normalises or rejects a value, and settingValue reads a
 * flat published map with a fallback to the default. findSetting gives a key's definition, whose
 * parse returns std::nullopt on rejection and the normalised value otherwise; the tests
 * dereference it unchecked, so every key used must be registered. The kiosk appearance helpers are
 * checked last: localized text choice, tint colours, meal-card filtering and welcome texts.
 * storeContext supplies the single tenant, brand, ordered store groups, store and device for
 * resolution.
 */
#include "catalog/kiosk_appearance.h"
#include "catalog/settings.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

// The group order is significant: resolution tries group-a before group-b, whatever order the
// entries come in.
ResolutionContext storeContext() {
  return {"tenant-1", "brand-1", {"group-a", "group-b"}, "store-1", "device-1"};
}

} // namespace

TEST(Settings, ResolvesToTheMostSpecificAcceptedValue) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<ScopedSetting> entries;
    json::value expected;
  };
  // The expected values show the rules: device over store, store over brand, and store groups in
  // the context's order before the brand; an entry whose scope the key does not allow, whose id is
  // another store's, or whose value the parser rejects is skipped, and with nothing left the key's
  // default is used (30 for the cash QR expiry, 5 for the kitchen warning). The last case also
  // shows normalisation: the tag name is trimmed, the colour lower-cased and onKiosk added as
  // true.
  std::vector<Case> cases{
      {"a device value for a key without the device scope is ignored",
       "cash_qr.expiry_minutes",
       {{"cash_qr.expiry_minutes", ScopeType::DEVICE, "device-1", 60}, {"cash_qr.expiry_minutes", ScopeType::STORE, "store-1", 45}},
       45},
      {"an invalid store value falls through to the brand",
       "cash_qr.expiry_minutes",
       {{"cash_qr.expiry_minutes", ScopeType::STORE, "store-1", 2}, {"cash_qr.expiry_minutes", ScopeType::BRAND, "brand-1", 50}},
       50},
      {"nothing valid gives the default",
       "cash_qr.expiry_minutes",
       {{"cash_qr.expiry_minutes", ScopeType::STORE, "store-1", 2}, {"cash_qr.expiry_minutes", ScopeType::BRAND, "brand-1", "x"}},
       30},
      {"store groups in the context's order, before the brand",
       "kds.warn_minutes",
       {{"kds.warn_minutes", ScopeType::BRAND, "brand-1", 9},
        {"kds.warn_minutes", ScopeType::STORE_GROUP, "group-b", 7},
        {"kds.warn_minutes", ScopeType::STORE_GROUP, "group-a", 6}},
       6},
      {"entries for other stores or keys do not count",
       "kds.warn_minutes",
       {{"kds.warn_minutes", ScopeType::STORE, "store-2", 9}, {"kds.alert_minutes", ScopeType::STORE, "store-1", 9}},
       5},
      {"a device value where the key allows it wins",
       "kds.warn_minutes",
       {{"kds.warn_minutes", ScopeType::STORE, "store-1", 9}, {"kds.warn_minutes", ScopeType::DEVICE, "device-1", 3}},
       3},
      {"tenant and brand only",
       "catalog.tags",
       {{"catalog.tags", ScopeType::STORE, "store-1", json::array{json::object{{"name", "Acı"}}}},
        {"catalog.tags", ScopeType::TENANT, "tenant-1", json::array{json::object{{"name", " Vegan "}, {"color", "#ABCDEF"}}}}},
       json::array{json::object{{"name", "Vegan"}, {"color", "#abcdef"}, {"onKiosk", true}}}},
  };
  // The resolved value is compared as a whole json::value, so normalised fields must match
  // exactly.
  for (const auto& c : cases) EXPECT_EQ(resolveSetting(c.key, c.entries, storeContext()), c.expected) << c.what;
}

TEST(Settings, ScaleFlagRules) {
  // Only acceptance is tested here, not the normalised value.
  auto parse = [](json::value v) { return findSetting("scale.flags")->parse(v).has_value(); };
  // Flag length plus pluLength plus valueLength must make 12 digits: a two-digit flag with the
  // defaults gives 2 + 5 + 5 = 12, a three-digit flag needs 4 and 5, and "27" with 5 and 4 gives
  // only 11.
  auto format = [](const char* flag, int plu = 5, int value = 5) {
    return json::object{{"flag", flag}, {"kind", "WEIGHT"}, {"pluLength", plu}, {"valueLength", value}, {"decimals", 3}};
  };
  EXPECT_TRUE(parse(json::array{format("27"), format("28")}));
  EXPECT_TRUE(parse(json::array{format("211", 4, 5)}));
  EXPECT_FALSE(parse(json::array{format("27"), format("271", 4, 5)})) << "one flag a prefix of another";
  EXPECT_FALSE(parse(json::array{format("20")})) << "in-store codes";
  // "2" fills 1 + 5 + 6 = 12 digits, so it fails only because it is a prefix of the in-store flag
  // 20.
  EXPECT_FALSE(parse(json::array{format("2", 5, 6)})) << "a prefix of 20";
  EXPECT_FALSE(parse(json::array{format("201", 4, 5)})) << "begins with 20";
  EXPECT_FALSE(parse(json::array{format("27"), format("27")})) << "twice";
  EXPECT_FALSE(parse(json::array{format("27", 5, 4)})) << "does not fill 12 digits";
  EXPECT_FALSE(parse(json::array{})) << "empty";
  // With no published map, the default list of four flags is returned.
  EXPECT_EQ(settingValue(nullptr, "scale.flags").as_array().size(), 4u);
}

// A single bad entry rejects the whole list instead of being dropped: a meal card without a code,
// or a repeated id.
TEST(Settings, AcquirerListIsRejectedAsAWhole) {
  const auto* def = findSetting("payment.acquirers");
  json::array good{json::object{{"id", 62}, {"name", "Garanti BBVA"}, {"kind", "BANK"}},
                   json::object{{"id", 10001}, {"name", "Metropol"}, {"kind", "MEAL_CARD"}, {"code", "METROPOL"}}};
  EXPECT_EQ(def->parse(good), json::value(good));
  // A copy of the good list, so each mutation starts from a valid list and tests one rule.
  auto noCode = good;
  noCode[1].as_object().erase("code");
  EXPECT_FALSE(def->parse(noCode));
  auto twice = good;
  twice[1].as_object()["id"] = 62;
  EXPECT_FALSE(def->parse(twice));
  // The default list itself passes its own rules.
  EXPECT_TRUE(def->parse(def->defaultValue));
}

// Each default must come back unchanged from its own parser, so defaults are already in normalised
// form.
TEST(Settings, EveryDefaultPassesItsOwnParser) {
  for (const auto& [key, def] : settingsRegistry()) EXPECT_EQ(def.parse(def.defaultValue), def.defaultValue) << key;
}

// A valid published value is used as given; an invalid one such as "soon" gives the default 5, as
// does a key that is absent.
TEST(Settings, FlatMapReadersGetParsedValuesOrTheDefault) {
  json::object published{{"kiosk.idle_reset_seconds", 45}, {"kds.warn_minutes", "soon"}, {"hub.url", "http://10.0.0.5:8080"}};
  EXPECT_EQ(settingValue(&published, "kiosk.idle_reset_seconds"), 45);
  EXPECT_EQ(settingValue(&published, "kds.warn_minutes"), 5);
  EXPECT_EQ(settingValue(&published, "hub.url"), "http://10.0.0.5:8080");
  EXPECT_EQ(settingValue(&published, "cash.blind_count"), true);
  // nullptr stands for no published map, so every key reads its default.
  EXPECT_EQ(settingValue(nullptr, "kiosk.success_message").as_object().at("tr-TR"), "Afiyet olsun!");
}

// The cases pin the edges: a hub URL must use http or https and carry no path, a staff PIN may be
// empty but not three digits, a slip footer allows four lines but not five, an order number range
// needs its end past its start, and an update window may cross midnight but needs two-digit hours.
TEST(Settings, ValueShapes) {
  struct Case {
    const char* key;
    json::value value;
    bool accepted;
  };
  std::vector<Case> cases{
      {"hub.url", "https://hub.local:8443", true},
      {"hub.url", "http://hub/path", false},
      {"hub.url", "ftp://hub", false},
      {"kiosk.staff_pin", "", true},
      {"kiosk.staff_pin", "123", false},
      {"kiosk.staff_pin", "12345678", true},
      {"kiosk.slip_footer", "a\nb\nc\nd", true},
      {"kiosk.slip_footer", "a\nb\nc\nd\ne", false},
      {"order_number.range", json::object{{"start", 10}, {"end", 10}}, false},
      {"order_number.range", json::object{{"start", 10}, {"end", 11}}, true},
      {"staff.role_permissions", json::object{{"CASHIER", json::array{}}}, false},
      {"staff.discount_limits", json::object{{"WAITER", 5}, {"CASHIER", 101}}, false},
      {"device.update_window", json::object{{"start", "23:00"}, {"end", "01:30"}}, true},
      {"device.update_window", json::object{{"start", "3:00"}, {"end", "05:00"}}, false},
      {"kiosk.success_message", json::object{{"en-us", "x"}}, false},
      {"kiosk.appearance", json::object{{"accentColor", "#C2410C"}, {"languages", json::array{"tr"}}}, true},
      {"kiosk.appearance", json::object{{"languages", json::array{"tr", "tr"}}}, false},
      {"kiosk.appearance", json::object{{"slideSeconds", "8"}}, false},
      {"kiosk.appearance", json::object{{"welcome", json::object{{"title", " "}, {"subtitle", ""}}}}, false},
      {"fiscal.departments", json::array{json::object{{"departmentNo", 1}, {"taxCategoryCode", "F"}, {"taxRateBp", 1000}}}, false},
      {"tax.exemption_codes", json::array{json::object{{"code", "80"}, {"name", "x"}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(findSetting(c.key)->parse(c.value).has_value(), c.accepted) << c.key << " " << c.value;

  // Unlike the acquirer list, bad parts here are dropped rather than failing the value: an unknown
  // permission, a non-boolean value, and a role left with nothing granted all disappear.
  json::value roles{{"CASHIER", {{"sale.discount", true}, {"made.up", true}, {"sale.hold", "yes"}}}, {"OWNER", {}}};
  EXPECT_EQ(*findSetting("staff.role_permissions")->parse(roles), (json::value{{"CASHIER", {{"sale.discount", true}}}}));
}

// After trimming, a note differing from an earlier one only in letter case, including the dotted
// capital İ, is dropped and the first spelling kept; a non-boolean multiple becomes false, onKiosk
// is added as false, and repeated or empty product ids are removed.
TEST(Settings, NoteGroupsAreNormalised) {
  json::value groups = json::array{json::object{{"id", "g1"},
                                                {"name", " Pişirme "},
                                                {"notes", json::array{"Az pişmiş", " az PİŞMİŞ ", "İyi pişmiş"}},
                                                {"multiple", "yes"},
                                                {"productIds", json::array{"p1", "p1", ""}}}};
  auto parsed = findSetting("catalog.note_groups")->parse(groups);
  ASSERT_TRUE(parsed);
  const auto& g = parsed->as_array()[0].as_object();
  EXPECT_EQ(g.at("name"), "Pişirme");
  EXPECT_EQ(g.at("notes"), (json::array{"Az pişmiş", "İyi pişmiş"}));
  EXPECT_EQ(g.at("multiple"), false);
  EXPECT_EQ(g.at("onKiosk"), false);
  EXPECT_EQ(g.at("productIds"), (json::array{"p1"}));
}

TEST(KioskAppearance, Helpers) {
  json::value texts{{"tr-TR", "Afiyet olsun!"}, {"en-US", "Enjoy your meal!"}};
  // A missing locale falls back to another text of the same language, so en-GB gets the en-US
  // text.
  EXPECT_EQ(localizedText(texts, "en-GB"), "Enjoy your meal!");
  EXPECT_EQ(localizedText(texts, "tr-TR"), "Afiyet olsun!");
  // With no text in the language, tr-TR is chosen when present, the only text when it is alone,
  // and an empty string for an empty object.
  EXPECT_EQ(localizedText(texts, "de-DE"), "Afiyet olsun!");
  EXPECT_EQ(localizedText(json::value{{"en-US", "x"}}, "de"), "x");
  EXPECT_EQ(localizedText(json::object{}, "de"), "");
  // Each hex pair becomes a decimal channel, so c2, 41 and 0c give 194, 65 and 12; the alpha
  // defaults to 0.1.
  EXPECT_EQ(tintColor("#c2410c"), "rgba(194, 65, 12, 0.1)");
  EXPECT_EQ(tintColor("#ffffff", 0.25), "rgba(255, 255, 255, 0.25)");

  std::vector<std::string> device{"METROPOL", "MULTINET", "SETCARD"};
  EXPECT_EQ(kioskMealCards(defaultKioskAppearance(), device), device);
  // The result keeps the device's order and drops cards the device lacks, while the default
  // appearance leaves the device list whole.
  EXPECT_EQ(kioskMealCards(json::value{{"mealCards", json::array{"SETCARD", "PLUXEE", "METROPOL"}}}, device),
            (std::vector<std::string>{"METROPOL", "SETCARD"}));
  EXPECT_EQ(kioskWelcome(defaultKioskAppearance()).title, "Hoş Geldiniz");
  // An empty subtitle is accepted when the title is set.
  EXPECT_EQ(kioskWelcome(json::value{{"welcome", {{"title", "Merhaba"}, {"subtitle", ""}}}}).title, "Merhaba");
}
