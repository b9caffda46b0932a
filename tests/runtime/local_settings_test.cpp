/*
 * Tests the local settings layer, which reads the stored record from a KeyValueStore and merges it
 * over the defaults, prepares settings for the screen with the bridge token hidden, and turns a
 * screen edit back into a stored record. Each read goes through a store that a RecordingHost has
 * loaded and settled, so readLocalSettings sees what is on the host's disk. settingsFromScreen
 * takes the edit, the current stored settings and an error string. It returns an empty result and
 * fills the error when any field is refused.
 */
#include "runtime/local_settings.h"
#include "runtime/recording_host.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

namespace {

// Declares host before store so that store{host} binds to an already built host. The store must be
// loaded and settled before any read, because RecordingHost answers storage_load only when settle
// runs.
struct Stored {
  test::RecordingHost host;
  KeyValueStore store{host};
  explicit Stored(std::optional<std::string> text) {
    // With nullopt nothing is written under kSettingsKey, which gives the case of no stored
    // record.
    if (text) host.disk[kSettingsKey] = *text;
    store.load([] {});
    // Runs the queued storage_load answer. Without it the store would still be unloaded when the
    // test reads it.
    host.settle();
  }
};

} // namespace

TEST(LocalSettings, AStoredRecordIsMergedOverTheDefaultsFieldByField) {
  // The record sets only some fields, so every other field has to come from the defaults.
  Stored stored(R"({"kioskFullscreen":false,"printer":{"name":"TM-T20","paperWidthMm":58,"codepage":"cp1254","drawerPin":5}})");
  const auto settings = readLocalSettings(stored.store);
  EXPECT_FALSE(kioskFullscreen(settings));
  EXPECT_TRUE(autostart(settings)) << "absent fields take the default";
  // The record has no fiscal entry, so the default one with kind SIMULATED stays.
  EXPECT_EQ(settings.at("fiscal"), json::parse(R"({"kind":"SIMULATED"})"));
  const auto printer = localPrinter(settings);
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->paperWidthMm, 58);
  EXPECT_EQ(printer->drawerPin, 5);

  // Broken JSON, an array and a bare string are each ignored as a whole and give exactly the
  // defaults, with nothing partly merged.
  for (const char* unreadable : {"{not json", "[1,2]", "\"text\""}) {
    EXPECT_EQ(readLocalSettings(Stored(std::string(unreadable)).store), defaultLocalSettings()) << unreadable;
  }
  EXPECT_EQ(readLocalSettings(Stored(std::nullopt).store), defaultLocalSettings());
}

TEST(LocalSettings, TheBridgeTokenNeverReachesTheScreenAndAnEditWithoutOneKeepsItOnlyForTheSameBridge) {
  auto stored = defaultLocalSettings();
  stored["fiscal"] = json::parse(R"({"kind":"INPOS","bridgeUrl":"http://127.0.0.1:8790","token":"gizli","fiscalDeviceId":"okc-1"})");
  // The screen copy drops token and carries hasToken true in its place.
  const auto shown = settingsForScreen(stored);
  EXPECT_EQ(shown.at("fiscal"), json::parse(R"({"kind":"INPOS","bridgeUrl":"http://127.0.0.1:8790","fiscalDeviceId":"okc-1","hasToken":true})"));

  std::string error;
  struct Case {
    const char* bridgeUrl;
    const char* token; // kept after the edit
  };
  // The old token is kept only when the edited bridgeUrl is the stored one, and a trailing slash
  // still counts as the same bridge. Another port or another host leaves an empty token. The saved
  // bridgeUrl keeps the text as typed, slash included.
  for (const auto& c : {Case{"http://127.0.0.1:8790", "gizli"}, Case{"http://127.0.0.1:8790/", "gizli"}, Case{"http://127.0.0.1:8791", ""},
                        Case{"http://192.168.1.66:8790", ""}}) {
    json::object fiscal{{"kind", "INPOS"}, {"bridgeUrl", c.bridgeUrl}, {"fiscalDeviceId", "0192f5a0-0000-7000-8000-0000000000e2"}};
    const auto saved = settingsFromScreen(json::object{{"fiscal", fiscal}}, stored, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->at("fiscal").at("token"), c.token) << "a token goes to no other bridge than its own: " << c.bridgeUrl;
    EXPECT_EQ(saved->at("fiscal").at("bridgeUrl"), c.bridgeUrl);
  }

  auto edit = json::parse(R"({"fiscal":{"kind":"INPOS","bridgeUrl":"http://127.0.0.1:8791","fiscalDeviceId":"0192f5a0-0000-7000-8000-0000000000e2"}})").as_object();

  // An edit that brings its own token keeps it, even for a bridge other than the stored one.
  edit["fiscal"].as_object()["token"] = "yeni";
  EXPECT_EQ(settingsFromScreen(edit, stored, error)->at("fiscal").at("token"), "yeni");
}

TEST(LocalSettings, AnEditIsCheckedFieldByField) {
  std::string error;
  const auto stored = defaultLocalSettings();
  // paperWidthMm arrives as the string "72" and is saved as the number 72. As the expected record
  // shows, the codepage "x" becomes cp857 and drawerPin 3 becomes 2.
  auto printer = settingsFromScreen(json::parse(R"({"printer":{"name":"TM","paperWidthMm":"72","codepage":"x","drawerPin":3}})").as_object(), stored, error);
  ASSERT_TRUE(printer) << error;
  EXPECT_EQ(printer->at("printer"), json::parse(R"({"name":"TM","paperWidthMm":72,"codepage":"cp857","drawerPin":2})"));

  // Each bad edit is refused with an error: a string for autostart, the fiscal kind PAVO, an INPOS
  // record with no bridgeUrl and a short device id, a blank printer name, and a non-object kitchen
  // value.
  for (const char* bad : {R"({"autostart":"evet"})", R"({"fiscal":{"kind":"PAVO"}})", R"({"fiscal":{"kind":"INPOS","fiscalDeviceId":"okc-2"}})",
                          R"({"printer":{"name":"  "}})", R"({"kitchen":"expo"})"}) {
    // The error is cleared before each case so that every case has to set its own message.
    error.clear();
    EXPECT_FALSE(settingsFromScreen(json::parse(bad).as_object(), stored, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}
