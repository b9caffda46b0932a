// The staff area's rules: when the day end may run, what a save of the kiosk's own flow sends, what
// hiding categories leaves, and the sold-out entry's end.
#include "base/instant.h"
#include "runtime/kiosk_staff_rules.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

TEST(KioskStaffRules, TheZWaitsForEveryPaymentWhoseOutcomeIsUnknown) {
  // zRefusal takes a report and whether a kiosk card payment is running. It returns nullopt to
  // allow the day end, or a refusal text. A zero or missing unknownPayments count allows it. One
  // unknown payment, or a running card payment, refuses it.
  EXPECT_EQ(zRefusal({{"unknownPayments", 0}}, false), std::nullopt);
  EXPECT_EQ(zRefusal({}, false), std::nullopt) << "a report without the count blocks nothing";
  EXPECT_EQ(zRefusal({{"unknownPayments", 1}}, false), "Sonucu belli olmayan ödeme var. Önce kasada çözülmeli; gün sonu alınamaz.");
  EXPECT_TRUE(zRefusal({{"unknownPayments", 0}}, true)) << "a card payment running on the kiosk has no outcome yet";
}

TEST(KioskStaffRules, AFlowValueEqualToTheStoresIsSavedAsNull) {
  // Each setting holds the kiosk's own value, null when it follows the store, next to the store's
  // value.
  const auto loaded = json::parse(R"({
    "kiosk.idle_reset_seconds": {"own": 120, "store": 90},
    "kiosk.success_seconds": {"own": null, "store": 8},
    "kiosk.pickup_name_mode": {"own": "REQUIRED", "store": "OPTIONAL"},
    "kiosk.table_tent": {"own": null, "store": "OFF"},
    "kiosk.staff_pin": {"own": "482615", "store": "1905"},
    "kiosk.slip_footer": {"own": "Afiyet olsun", "store": ""}
  })").as_object();
  // For each key, ownSettingsToSave sends null when the edit equals the store's value. It keeps
  // the loaded own value when the key was not edited, and otherwise sends the edit; an edited null
  // goes as null. The output follows the loaded object's key order, which the string comparison
  // relies on.
  struct Case {
    const char* what;
    const char* edited;
    const char* sent;
  } cases[] = {
      {"every value the store's: all null, the kiosk follows the store",
       R"({"kiosk.idle_reset_seconds": 90, "kiosk.success_seconds": 8, "kiosk.pickup_name_mode": "OPTIONAL", "kiosk.table_tent": "OFF",
           "kiosk.staff_pin": "1905", "kiosk.slip_footer": ""})",
       R"({"kiosk.idle_reset_seconds":null,"kiosk.success_seconds":null,"kiosk.pickup_name_mode":null,"kiosk.table_tent":null,"kiosk.staff_pin":null,"kiosk.slip_footer":null})"},
      {"left out: the kiosk's own value stays, the PIN included, without the screen ever holding it", R"({})",
       R"({"kiosk.idle_reset_seconds":120,"kiosk.success_seconds":null,"kiosk.pickup_name_mode":"REQUIRED","kiosk.table_tent":null,"kiosk.staff_pin":"482615","kiosk.slip_footer":"Afiyet olsun"})"},
      {"own values differing from the store's go as they are; null takes the store's",
       R"({"kiosk.success_seconds": 12, "kiosk.staff_pin": null, "kiosk.table_tent": "REQUIRED", "kiosk.slip_footer": null})",
       R"({"kiosk.idle_reset_seconds":120,"kiosk.success_seconds":12,"kiosk.pickup_name_mode":"REQUIRED","kiosk.table_tent":"REQUIRED","kiosk.staff_pin":null,"kiosk.slip_footer":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::serialize(ownSettingsToSave(loaded, json::parse(c.edited).as_object())), c.sent) << c.what;
  }
  const auto look = json::parse(R"({"slides": [], "slideSeconds": 8})");
  // Equal looks give null. When they differ, the result equals the first argument.
  EXPECT_TRUE(ownLookToSave(look, look).is_null());
  EXPECT_EQ(ownLookToSave(look, json::parse(R"({"slides": [], "slideSeconds": 6})")), look);
}

TEST(KioskStaffRules, HidingEveryCategoryIsRefusedAndAllButOneIsAllowed) {
  const std::vector<std::string> shown{"drinks", "soups", "desserts"};
  // The refusal text comes when every shown category is hidden, and an extra hidden id that is not
  // shown does not change that. Hiding all but one, or none, is allowed.
  EXPECT_EQ(hiddenCategoriesRefusal(shown, {"drinks", "soups", "desserts"}), "En az bir kategori açık kalmalı.");
  EXPECT_EQ(hiddenCategoriesRefusal(shown, {"drinks", "soups", "desserts", "gone"}), "En az bir kategori açık kalmalı.");
  EXPECT_EQ(hiddenCategoriesRefusal(shown, {"drinks", "soups"}), std::nullopt);
  EXPECT_EQ(hiddenCategoriesRefusal(shown, {}), std::nullopt);
}

TEST(KioskStaffRules, SoldOutLastsUntilTheBusinessDayEnds) {
  struct Case {
    const char* now;
    const char* until;
  } cases[] = {
      {"2026-12-13T14:30:00+03:00", "2026-12-14T05:00:00+03:00"},
      {"2026-12-14T04:59:00+03:00", "2026-12-14T05:00:00+03:00"}, // still yesterday's business day
      {"2026-12-14T05:00:00+03:00", "2026-12-15T05:00:00+03:00"},
  };
  for (const auto& c : cases) {
    const auto entry = soldOutEntry("p-ayran", false, *parseInstant(c.now), "Europe/Istanbul");
    EXPECT_EQ(parseInstant(std::string(entry.at("until").as_string())), parseInstant(c.until)) << c.now;
    EXPECT_EQ(entry.at("available"), false);
  }
  // An unknown zone still gives a bounded end, here the same as the +03:00 result.
  const auto unknownZone = soldOutEntry("p-ayran", false, *parseInstant("2026-12-13T14:30:00+03:00"), "Nowhere/Else");
  EXPECT_EQ(parseInstant(std::string(unknownZone.at("until").as_string())), parseInstant("2026-12-14T05:00:00+03:00"))
      << "an unknown zone never marks a product sold out for good";
  // With the second argument true, until is null. With false, available is false.
  EXPECT_TRUE(soldOutEntry("p-ayran", true, *parseInstant("2026-12-13T14:30:00+03:00"), "Europe/Istanbul").at("until").is_null());
}
