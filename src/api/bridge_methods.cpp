// The hardware bridge's tools for the counter's wired register: connection settings and the
// status line, report copies, fiscal memory and journal copies, the register's sections mapped to
// tax classes, and the card application for refunds done on the register.
#include "api/counter_methods.h"
#include "api/fiscal_methods.h"
#include "base/hub_route.h"
#include "fiscal/bridge_tools.h"

namespace json = boost::json;

namespace kuvel::api::fiscal_methods {
namespace {

using counter::integerParam;
using counter::refused;
using counter::textParam;
using Client = std::shared_ptr<fiscal::BridgeClient>;

// Runs `act` with a client of the counter's bridge, which lives as long as a callback holds it.
void withBridge(runtime::Boot& boot, const Reply& reply, const std::function<void(Client, runtime::SaleRuntime&)>& act) {
  counter::withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
    auto link = runtime.bridge();
    if (!link) return reply.result(refused("Yalnız Inpos GMP3 bağlantısında (Ayarlar → Yazarkasa)."));
    act(std::make_shared<fiscal::BridgeClient>(std::move(*link)), runtime);
  });
}

// The bridge's answer, or its failure text as the refusal.
const json::value* answered(const fiscal::BridgeAnswer& answer, const Reply& reply) {
  if (const auto* error = std::get_if<fiscal::BridgeError>(&answer)) {
    reply.result(refused(error->message));
    return nullptr;
  }
  return &std::get<json::value>(answer);
}

std::optional<bool> booleanParam(const json::object& params, std::string_view name) {
  const auto* value = params.if_contains(name);
  return value && value->is_bool() ? std::optional(value->get_bool()) : std::nullopt;
}

fiscal::BridgeConfigForm formOf(const json::object& params) {
  fiscal::BridgeConfigForm form;
  form.gmp3Address = textParam(params, "gmp3Address").value_or("");
  form.gmp3Port = textParam(params, "gmp3Port").value_or(std::to_string(integerParam(params, "gmp3Port").value_or(0)));
  form.ecrSerialNo = textParam(params, "ecrSerialNo").value_or("");
  if (const auto* lines = params.if_contains("footerLines"); lines && lines->is_array())
    for (const auto& line : lines->get_array())
      if (line.is_string()) form.footerLines.emplace_back(line.get_string());
  return form;
}

void addConnectionMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("bridge.connection", [&boot](const json::object&, Reply reply) {
    withBridge(boot, reply, [reply](Client client, runtime::SaleRuntime&) {
      client->config([client, reply](fiscal::BridgeAnswer config) {
        const auto* read = answered(config, reply);
        if (!read) return;
        client->info([client, reply, config = *read](fiscal::BridgeAnswer info) {
          const auto* body = std::get_if<json::value>(&info);
          reply.result(json::object{{"ok", true},
                                    {"config", config},
                                    {"info", body ? *body : json::value(nullptr)},
                                    {"status", fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER)}});
        });
      });
    });
  });
  api.add("bridge.saveConnection", [&boot, &api](const json::object& params, Reply reply) {
    const auto form = formOf(params);
    withBridge(boot, reply, [&, reply](Client client, runtime::SaleRuntime& runtime) {
      fiscal::saveBridgeConfig(
          *client, runtime.scheduler(), form, fiscal::BridgeScreen::COUNTER,
          [reply](fiscal::BridgeToolResult saved) { reply.result(json::object{{"ok", saved.ok}, {"message", saved.message}}); },
          // The register takes a few seconds to connect again; its new state reaches the screen.
          [client, &api](fiscal::BridgeAnswer info) {
            api.push("bridge.status", json::object{{"status", fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER)}});
          });
    });
  });
  api.add("bridge.status", [&boot](const json::object&, Reply reply) {
    withBridge(boot, reply, [reply](Client client, runtime::SaleRuntime&) {
      client->info([client, reply](fiscal::BridgeAnswer info) {
        const auto* body = std::get_if<json::value>(&info);
        reply.result(json::object{{"ok", body != nullptr},
                                  {"message", fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER)},
                                  {"info", body ? *body : json::value(nullptr)}});
      });
    });
  });
  api.add("bridge.cardApp", [&boot](const json::object& params, Reply reply) {
    const bool mealCard = booleanParam(params, "mealCard").value_or(false);
    withBridge(boot, reply, [reply, mealCard](Client client, runtime::SaleRuntime&) {
      client->openCardApp(mealCard, [client, reply](fiscal::BridgeAnswer answer) {
        if (answered(answer, reply)) reply.result(json::object{{"ok", true}, {"message", "Cihazda kart uygulaması açıldı; iadeyi orada tamamlayın."}});
      });
    });
  });
}

void addReportMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("bridge.xReportText", [&boot](const json::object&, Reply reply) {
    withBridge(boot, reply, [reply](Client client, runtime::SaleRuntime&) {
      client->report("X", std::nullopt, [client, reply](fiscal::BridgeAnswer answer) {
        const auto* body = answered(answer, reply);
        if (!body) return;
        const auto copy = fiscal::readXReportCopy(*body);
        reply.result(json::object{{"ok", true}, {"text", copy.text}, {"zNo", copy.zNo ? json::value(*copy.zNo) : json::value(nullptr)}});
      });
    });
  });
  api.add("bridge.zReportText", [&boot](const json::object& params, Reply reply) {
    const auto zNo = integerParam(params, "zNo");
    if (!zNo || *zNo < 1) return reply.error({"BAD_PARAMS", "Z numarasını yazın."});
    withBridge(boot, reply, [reply, zNo](Client client, runtime::SaleRuntime&) {
      client->report("Z", *zNo, [client, reply](fiscal::BridgeAnswer answer) {
        if (const auto* body = answered(answer, reply)) reply.result(json::object{{"ok", true}, {"text", textAt(*body, "Text").value_or("")}});
      });
    });
  });
  api.add("bridge.fiscalMemory", [&boot](const json::object& params, Reply reply) {
    const auto from = integerParam(params, "from");
    const auto to = integerParam(params, "to");
    const bool byDate = booleanParam(params, "byDate").value_or(true);
    if (!from || !to || *to < *from) return reply.error({"BAD_PARAMS", "Başlangıç ve bitişi yazın."});
    withBridge(boot, reply, [reply, from, to, byDate](Client client, runtime::SaleRuntime&) {
      client->fiscalMemory(*from, *to, byDate, [client, reply](fiscal::BridgeAnswer answer) {
        if (const auto* body = answered(answer, reply))
          reply.result(json::object{{"ok", true}, {"message", "Mali hafıza raporu yazarkasadan basıldı"}, {"text", textAt(*body, "Text").value_or("")}});
      });
    });
  });
  api.add("bridge.eruCopy", [&boot](const json::object& params, Reply reply) {
    const auto slipNo = integerParam(params, "slipNo");
    const auto zNo = integerParam(params, "zNo");
    if (!slipNo || *slipNo < 1) return reply.error({"BAD_PARAMS", "Fiş numarasını yazın."});
    withBridge(boot, reply, [reply, slipNo, zNo, eruNo = integerParam(params, "eruNo")](Client client, runtime::SaleRuntime&) {
      fiscal::eruCopyWithDefaults(*client, eruNo, zNo, *slipNo, [client, reply, slipNo, zNo](fiscal::BridgeAnswer answer) {
        if (!answered(answer, reply)) return;
        const std::string z = zNo ? std::to_string(*zNo) : "güncel";
        reply.result(json::object{{"ok", true}, {"message", "EKÜ kopyası basıldı (Z " + z + ", fiş " + std::to_string(*slipNo) + ")"}});
      });
    });
  });
  // The register's sections, with the one proposed for each tax class given as {code, name, rateBp}.
  api.add("bridge.sections", [&boot](const json::object& params, Reply reply) {
    json::array classes;
    if (const auto* given = params.if_contains("classes"); given && given->is_array()) classes = given->get_array();
    withBridge(boot, reply, [reply, classes](Client client, runtime::SaleRuntime&) {
      client->sections([client, reply, classes](fiscal::BridgeAnswer answer) {
        const auto* body = answered(answer, reply);
        if (!body) return;
        const auto sections = body->is_array() ? body->get_array() : json::array();
        json::array proposals;
        for (const auto& taxClass : classes) {
          const auto rate = integerAt(taxClass, "rateBp");
          const auto section = rate ? fiscal::proposeSection(textAt(taxClass, "name").value_or(""), *rate, sections) : std::nullopt;
          proposals.push_back(json::object{{"code", textOrNull(textAt(taxClass, "code"))},
                                           {"departmentNo", section ? json::value(*section) : json::value(nullptr)}});
        }
        reply.result(json::object{{"ok", true}, {"sections", sections}, {"proposals", std::move(proposals)}});
      });
    });
  });
}

} // namespace

void addBridgeMethods(ScreenApi& api, runtime::Boot& boot) {
  addConnectionMethods(api, boot);
  addReportMethods(api, boot);
}

} // namespace kuvel::api::fiscal_methods
