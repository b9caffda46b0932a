/*
 * Tests the app.* methods of the screen API against a fake host and a fake shell. Each test builds
 * a Fixture, sends one JSON request over a connection and reads the last answer. The fakes record
 * every host call and shell action, so a test can check both the answer and which side effects
 * happened, in order.
 */
#include "api/app_methods.h"

#include "base/host_port.h"
#include "base/shell_facilities.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace kuvel;
using namespace kuvel::api;
namespace json = boost::json;

namespace {

struct FakeHost final : HostPort {
  std::vector<std::string> calls;
  void call(std::string name, json::object args, Done done) override {
    calls.push_back(name + json::serialize(args));
    // Only device_platform returns a value, which app.info reports as the platform; every other
    // host call succeeds with null.
    done(name == "device_platform" ? CommandOutcome::success("LINUX") : CommandOutcome::success(nullptr));
  }
};

struct FakeShell final : ShellFacilities {
  bool autostart = false;
  std::string autostartError;
  std::vector<std::string> log;
  bool startAtLogOnEnabled() override { return autostart; }
  std::string setStartAtLogOn(bool enabled) override {
    // A non-empty autostartError makes the setting fail and leaves autostart unchanged.
    if (autostartError.empty()) autostart = enabled;
    return autostartError;
  }
  void exitProcess(int code) override { log.push_back("exit " + std::to_string(code)); }
  void setDecorations(bool on) override { log.push_back(on ? "decorations on" : "decorations off"); }
  void setFullScreen(bool on) override { log.push_back(on ? "full screen on" : "full screen off"); }
};

struct Fixture {
  FakeHost host;
  FakeShell shell;
  ScreenApi api;
  std::vector<json::value> answers;
  // id is initialised after api and answers, which it uses; every answer sent on this connection
  // is parsed and kept in order.
  ScreenApi::ConnectionId id = api.connect([this](std::string text) { answers.push_back(json::parse(text)); });
  Fixture() { addAppMethods(api, host, shell, {"0.2.0", "/home/kasa/.local/share/com.kuvel.device"}); }
  json::value call(const std::string& method, const std::string& params = "{}") {
    api.receive(id, R"({"id":1,"method":")" + method + R"(","params":)" + params + "}");
    // Every request uses id 1, so answers are told apart only by order; this reads the newest
    // answer when receive returns.
    return answers.back();
  }
};

} // namespace

TEST(AppMethods, InfoNamesVersionPlatformAndDataFolder) {
  Fixture f;
  EXPECT_EQ(f.call("app.info"), json::parse(R"({"id":1,"result":{"version":"0.2.0","platform":"LINUX","dataFolder":"/home/kasa/.local/share/com.kuvel.device"}})"));
}

TEST(AppMethods, QuitTurnsTheKioskLockOffBeforeEnding) {
  Fixture f;
  EXPECT_EQ(f.call("app.quit"), json::parse(R"({"id":1,"result":null})"));
  // The kiosk lock goes off through the host before the shell exits with code 0.
  EXPECT_EQ(f.host.calls, std::vector<std::string>{R"(kiosk_lock{"on":false})"});
  EXPECT_EQ(f.shell.log, std::vector<std::string>{"exit 0"});
}

TEST(AppMethods, ParametersAreCheckedBeforeAnythingChanges) {
  Fixture f;
  struct Case {
    const char* method;
    const char* params;
    const char* answer;
  };
  const Case cases[] = {
      {"app.log", R"({"level":"LOUD","message":"x"})", R"({"code":"BAD_PARAMS","message":"level şunlardan biri olmalı: DEBUG, INFO, WARN, ERROR"})"},
      {"app.log", R"({"level":"INFO"})", R"({"code":"BAD_PARAMS","message":"message gerekli"})"},
      {"app.window", R"({"decorations":true,"fullScreen":"evet"})", R"({"code":"BAD_PARAMS","message":"fullScreen true ya da false olmalı"})"},
      {"app.startAtLogOn", R"({"enabled":1})", R"({"code":"BAD_PARAMS","message":"enabled true ya da false olmalı"})"},
  };
  // Each case must fail with BAD_PARAMS, and the checks after the loop show that no shell action
  // or autostart change happened.
  for (const auto& c : cases) EXPECT_EQ(f.call(c.method, c.params).at("error"), json::parse(c.answer)) << c.method << c.params;
  EXPECT_TRUE(f.shell.log.empty());
  EXPECT_FALSE(f.shell.autostart);
}

TEST(AppMethods, WindowAndStartAtLogOn) {
  Fixture f;
  EXPECT_EQ(f.call("app.window", R"({"decorations":false,"fullScreen":true})").at("result"), nullptr);
  EXPECT_EQ(f.shell.log, (std::vector<std::string>{"decorations off", "full screen on"}));
  // Without params the method reads the current setting; with enabled it sets the value and
  // answers the new one.
  EXPECT_EQ(f.call("app.startAtLogOn").at("result"), json::parse(R"({"enabled":false})"));
  EXPECT_EQ(f.call("app.startAtLogOn", R"({"enabled":true})").at("result"), json::parse(R"({"enabled":true})"));
  f.shell.autostartError = "Permission denied";
  // A failing shell setting comes back as an error whose message ends with the shell's own text.
  EXPECT_EQ(f.call("app.startAtLogOn", R"({"enabled":false})").at("error").at("message"), "oturum açılışında başlatma ayarlanamadı: Permission denied");
}
