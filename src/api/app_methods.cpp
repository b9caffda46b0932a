#include "api/app_methods.h"

#include "base/host_port.h"
#include "base/log.h"
#include "base/shell_facilities.h"

#include <optional>

namespace json = boost::json;

namespace kuvel::api {
namespace {

const std::map<std::string, LogLevel, std::less<>> kLevels{
    {"DEBUG", LogLevel::Debug}, {"INFO", LogLevel::Info}, {"WARN", LogLevel::Warn}, {"ERROR", LogLevel::Error}};

// Reads an optional boolean parameter; false when it is there but not a boolean.
bool readOptionalBool(const json::object& params, const char* name, std::optional<bool>& out) {
  const json::value* value = params.if_contains(name);
  if (value && !value->is_bool()) return false;
  if (value) out = value->get_bool();
  return true;
}

ApiError notABoolean(const char* name) { return {"BAD_PARAMS", std::string(name) + " true ya da false olmalı"}; }

} // namespace

void addAppMethods(ScreenApi& api, HostPort& host, ShellFacilities& shell, AppIdentity identity) {
  api.add("app.info", [&host, identity](const json::object&, Reply reply) {
    host.call("device_platform", {}, [identity, reply](CommandOutcome platform) {
      if (!platform.ok()) return reply.error({"HOST", "platform okunamadı: " + platform.error});
      reply.result(json::object{{"version", identity.version}, {"platform", *platform.value}, {"dataFolder", identity.dataFolder}});
    });
  });
  api.add("app.log", [](const json::object& params, Reply reply) {
    const json::value* level = params.if_contains("level");
    const json::value* message = params.if_contains("message");
    auto known = level && level->is_string() ? kLevels.find(std::string_view(level->get_string())) : kLevels.end();
    if (known == kLevels.end() || !message || !message->is_string()) {
      return reply.error({"BAD_PARAMS", "level (DEBUG, INFO, WARN, ERROR) ve message gerekli"});
    }
    logLine(known->second, "page: " + std::string(message->get_string()));
    reply.result(nullptr);
  });
  api.add("app.quit", [&host, &shell](const json::object&, Reply reply) {
    host.call("kiosk_lock", {{"on", false}}, [&shell, reply](CommandOutcome) {
      reply.result(nullptr);
      shell.exitProcess(0);
    });
  });
  api.add("app.startAtLogOn", [&shell](const json::object& params, Reply reply) {
    std::optional<bool> enabled;
    if (!readOptionalBool(params, "enabled", enabled)) return reply.error(notABoolean("enabled"));
    if (enabled) {
      if (auto error = shell.setStartAtLogOn(*enabled); !error.empty()) return reply.error({"SHELL", "oturum açılışında başlatma ayarlanamadı: " + error});
    }
    reply.result(json::object{{"enabled", shell.startAtLogOnEnabled()}});
  });
  api.add("app.window", [&shell](const json::object& params, Reply reply) {
    std::optional<bool> decorations;
    std::optional<bool> fullScreen;
    if (!readOptionalBool(params, "decorations", decorations)) return reply.error(notABoolean("decorations"));
    if (!readOptionalBool(params, "fullScreen", fullScreen)) return reply.error(notABoolean("fullScreen"));
    if (decorations) shell.setDecorations(*decorations);
    if (fullScreen) shell.setFullScreen(*fullScreen);
    reply.result(nullptr);
  });
}

} // namespace kuvel::api
