#include "api/pairing_methods.h"

#include "runtime/boot.h"

#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

std::string text(const json::object& params, const char* name) {
  const auto* value = params.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

json::object refused(std::string message) { return {{"ok", false}, {"message", std::move(message)}}; }

} // namespace

void addPairingMethods(ScreenApi& api, runtime::Boot& boot, std::string cloudUrl) {
  api.add("pairing.defaults", [cloudUrl](const json::object&, Reply reply) { reply.result(json::object{{"cloudUrl", cloudUrl}}); });

  auto pairing = std::make_shared<bool>(false);
  api.add("pairing.pair", [&boot, pairing](const json::object& params, Reply reply) {
    const std::string code = text(params, "code");
    const std::string name = text(params, "name");
    const std::string cloud = text(params, "cloudUrl");
    if (code.empty() || name.find_first_not_of(" \t") == std::string::npos || cloud.empty()) {
      return reply.result(refused("Eşleştirme kodu, cihaz adı ve bulut adresi gerekli."));
    }
    if (boot.pairing()) return reply.result(refused("Bu cihaz zaten eşleşmiş; önce eşleşmeyi kaldırın."));
    if (*pairing) return reply.result(refused("Eşleştirme sürüyor; lütfen bekleyin."));
    *pairing = true;
    boot.activation().activateDevice(cloud, code, name, text(params, "hubUrl"), [&boot, pairing, reply](sync::ActivationResult result) {
      *pairing = false;
      if (!result.ok) return reply.result(refused(result.message));
      boot.restart(false);
      reply.result(json::object{{"ok", true}});
    });
  });
}

} // namespace kuvel::api
