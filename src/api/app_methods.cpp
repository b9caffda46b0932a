/*
 * Registers the `app.` methods on the screen API. The host port supplies the platform name and
 * switches the kiosk lock, while the shell facilities end the process and handle start at log-on
 * and the window. Page log lines are mapped from the page's level names onto the core's log
 * levels.
 */
#include "api/app_methods.h"

#include "base/host_port.h"
#include "base/log.h"
#include "base/shell_facilities.h"

#include <optional>

namespace json = boost::json;

namespace kuvel::api {
namespace {

// The level names are spelled as the page sends them; describing the enum lets the record reader
// match the "level" text by name.
enum class PageLogLevel { DEBUG, INFO, WARN, ERROR };
BOOST_DESCRIBE_ENUM(PageLogLevel, DEBUG, INFO, WARN, ERROR)

LogLevel logLevelOf(PageLogLevel level) {
  switch (level) {
  case PageLogLevel::DEBUG: return LogLevel::Debug;
  case PageLogLevel::INFO: return LogLevel::Info;
  case PageLogLevel::WARN: return LogLevel::Warn;
  case PageLogLevel::ERROR: return LogLevel::Error;
  }
  // Reached only for a value outside the four enumerators, which then logs at Info.
  return LogLevel::Info;
}

struct AppInfo {
  std::string version;
  std::string platform;
  std::string dataFolder;
};
KUVEL_RECORD(AppInfo, (version, platform, dataFolder))

struct PageLogLine {
  PageLogLevel level;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(PageLogLine, (), (level, message))

struct StartAtLogOnEdit {
  std::optional<bool> enabled;
};
BOOST_DESCRIBE_STRUCT(StartAtLogOnEdit, (), (enabled))

struct StartAtLogOn {
  bool enabled = false;
};
BOOST_DESCRIBE_STRUCT(StartAtLogOn, (), (enabled))

struct WindowEdit {
  std::optional<bool> decorations;
  std::optional<bool> fullScreen;
};
BOOST_DESCRIBE_STRUCT(WindowEdit, (), (decorations, fullScreen))

} // namespace

void addAppMethods(ScreenApi& api, HostPort& host, ShellFacilities& shell, AppIdentity identity) {
  // The platform arrives later from the host, so `identity` is captured by value to outlive this
  // call.
  api.method<Empty, AppInfo>("app.info", [&host, identity](const Empty&, Answer<AppInfo> answer) {
    host.call("device_platform", {}, [identity, answer](CommandOutcome platform) {
      if (!platform.ok()) return answer.error({"HOST", "platform okunamadı: " + platform.error});
      // A platform value that is not text gives an empty platform, not an error.
      const auto* name = platform.value->if_string();
      answer({identity.version, name ? std::string(*name) : std::string(), identity.dataFolder});
    });
  });
  api.method<PageLogLine, std::nullptr_t>("app.log", [](const PageLogLine& line, Answer<std::nullptr_t> answer) {
    logLine(logLevelOf(line.level), "page: " + line.message);
    answer(nullptr);
  });
  api.method<Empty, std::nullptr_t>("app.quit", [&host, &shell](const Empty&, Answer<std::nullptr_t> answer) {
    // The kiosk lock goes off whatever its outcome, and the answer is sent before exitProcess(0)
    // so the page receives null before the process ends.
    host.call("kiosk_lock", {{"on", false}}, [&shell, answer](CommandOutcome) {
      answer(nullptr);
      shell.exitProcess(0);
    });
  });
  // With `enabled` the setting is written first, then read back; a failed write answers SHELL and
  // skips the read. Without it the method only reads.
  api.method<StartAtLogOnEdit, StartAtLogOn>("app.startAtLogOn", [&shell](const StartAtLogOnEdit& edit, Answer<StartAtLogOn> answer) {
    if (edit.enabled) {
      if (auto error = shell.setStartAtLogOn(*edit.enabled); !error.empty()) return answer.error({"SHELL", "oturum açılışında başlatma ayarlanamadı: " + error});
    }
    answer({shell.startAtLogOnEnabled()});
  });
  api.method<WindowEdit, std::nullptr_t>("app.window", [&shell](const WindowEdit& edit, Answer<std::nullptr_t> answer) {
    // Only the fields present are applied; an empty edit changes nothing but still answers null.
    if (edit.decorations) shell.setDecorations(*edit.decorations);
    if (edit.fullScreen) shell.setFullScreen(*edit.fullScreen);
    answer(nullptr);
  });
}

} // namespace kuvel::api
