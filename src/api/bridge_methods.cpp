// The hardware bridge's tools for the counter's wired register: connection settings and the
// status line, report copies, fiscal memory and journal copies, the register's sections mapped to
// tax classes, and the card application for refunds done on the register.
#include "api/counter_methods.h"
#include "api/fiscal_methods.h"
#include "api/shared_records.h"
#include "base/hub_route.h"
#include "fiscal/bridge_tools.h"

namespace json = boost::json;

namespace kuvel::api::fiscal_methods {
namespace {

using Client = std::shared_ptr<fiscal::BridgeClient>;

// Runs `act` with a client of the counter's bridge, which lives as long as a callback holds it.
template <class R>
void withBridge(runtime::Boot& boot, const Answer<Outcome<R>>& answer, const std::function<void(Client, runtime::SaleRuntime&)>& act) {
  // withRuntime answers on its own when there is no sale runtime. bridge() is empty unless the
  // register is linked over GMP3. The client is shared so that every callback holding `client`
  // keeps it alive until the bridge answers.
  counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    auto link = runtime.bridge();
    if (!link) return answer(refusal("Yalnız Inpos GMP3 bağlantısında (Ayarlar → Yazarkasa)."));
    act(std::make_shared<fiscal::BridgeClient>(std::move(*link)), runtime);
  });
}

// The bridge's answer, or its failure text as the refusal.
template <class R> const json::value* answered(const fiscal::BridgeAnswer& answer, const Answer<Outcome<R>>& reply) {
  // On a bridge error this sends the refusal and returns null, so callers must return without
  // answering again. Otherwise the pointer points into `answer` and is valid only while that
  // answer lives.
  if (const auto* error = std::get_if<fiscal::BridgeError>(&answer)) {
    reply(refusal(error->message));
    return nullptr;
  }
  return &std::get<json::value>(answer);
}

// A missing `footerLines` is saved as an empty list.
struct ConnectionForm {
  std::string gmp3Address;
  std::string gmp3Port;
  std::string ecrSerialNo;
  std::optional<std::vector<std::string>> footerLines;
};
BOOST_DESCRIBE_STRUCT(ConnectionForm, (), (gmp3Address, gmp3Port, ecrSerialNo, footerLines))

struct Connection {
  json::value config; // as the bridge reads it
  json::value info;   // null when the bridge did not answer
  std::string status; // the status line
};
KUVEL_RECORD(Connection, (config, info, status))

// The status line is the message; `ok` is whether the bridge answered.
struct BridgeState {
  bool ok = false;
  std::string message;
  json::value info;
};
KUVEL_RECORD(BridgeState, (ok, message, info))

struct BridgeStatusData {
  std::string status;
};
KUVEL_RECORD(BridgeStatusData, (status))

struct CardAppAsked {
  // Left out, it reads as false, which opens the plain card application.
  std::optional<bool> mealCard;
};
BOOST_DESCRIBE_STRUCT(CardAppAsked, (), (mealCard))

struct XCopy {
  std::string text;
  Nullable<std::int64_t> zNo;
};
KUVEL_RECORD(XCopy, (text, zNo))

struct ZAsked {
  std::int64_t zNo = 0;
};
BOOST_DESCRIBE_STRUCT(ZAsked, (), (zNo))

struct ReportText {
  std::string text;
};
KUVEL_RECORD(ReportText, (text))

struct MemoryAsked {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::optional<bool> byDate; // true when left out; else by Z number
};
BOOST_DESCRIBE_STRUCT(MemoryAsked, (), (from, to, byDate))

struct MemoryPrinted {
  std::string message;
  std::string text;
};
KUVEL_RECORD(MemoryPrinted, (message, text))

struct JournalAsked {
  std::int64_t slipNo = 0;
  std::optional<std::int64_t> zNo;  // the current Z when left out
  std::optional<std::int64_t> eruNo; // 1 when left out
};
BOOST_DESCRIBE_STRUCT(JournalAsked, (), (slipNo, zNo, eruNo))

struct TaxClass {
  std::optional<std::string> code;
  std::string name;
  std::int64_t rateBp = 0;
};
KUVEL_RECORD(TaxClass, (code, name, rateBp))

struct SectionsAsked {
  std::optional<std::vector<TaxClass>> classes;
};
BOOST_DESCRIBE_STRUCT(SectionsAsked, (), (classes))

struct SectionProposal {
  Nullable<std::string> code;
  Nullable<std::int64_t> departmentNo; // null when no section fits
};
KUVEL_RECORD(SectionProposal, (code, departmentNo))

struct Sections {
  json::array sections; // as the register lists them
  std::vector<SectionProposal> proposals;
};
KUVEL_RECORD(Sections, (sections, proposals))

void addConnectionMethods(ScreenApi& api, runtime::Boot& boot) {
  // The config is read first, and a failed config read refuses. A failed info read does not:
  // `info` becomes null and the status line is built from the failed answer.
  api.method<Empty, Outcome<Connection>>("bridge.connection", [&boot](const Empty&, Answer<Outcome<Connection>> answer) {
    withBridge(boot, answer, [answer](Client client, runtime::SaleRuntime&) {
      client->config([client, answer](fiscal::BridgeAnswer config) {
        const auto* read = answered(config, answer);
        if (!read) return;
        // The config value is copied into the capture because `read` points into `config`, which
        // is gone once this callback returns.
        client->info([client, answer, config = *read](fiscal::BridgeAnswer info) {
          const auto* body = std::get_if<json::value>(&info);
          answer(Connection{config, body ? *body : json::value(nullptr), fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER)});
        });
      });
    });
  });
  // The topic is made once at registration, and each save's later status callback pushes into it.
  auto pushStatus = api.topic<BridgeStatusData>("bridge.status");
  // Answers Done rather than Outcome, so it checks the runtime and the GMP3 link itself instead of
  // going through withBridge.
  api.method<ConnectionForm, Done>("bridge.saveConnection", [&boot, pushStatus](const ConnectionForm& asked, Answer<Done> answer) {
    const fiscal::BridgeConfigForm form{asked.gmp3Address, asked.gmp3Port, asked.ecrSerialNo, asked.footerLines.value_or(std::vector<std::string>{})};
    auto* runtime = boot.saleRuntime();
    if (!runtime) return answer(Done::refused(counter::kNotConfigured));
    auto link = runtime->bridge();
    if (!link) return answer(Done::refused("Yalnız Inpos GMP3 bağlantısında (Ayarlar → Yazarkasa)."));
    auto client = std::make_shared<fiscal::BridgeClient>(std::move(*link));
    // The first callback answers the save. The second may fire afterwards with the register's
    // state; it captures `client` to keep it alive until then.
    fiscal::saveBridgeConfig(
        *client, runtime->scheduler(), form, fiscal::BridgeScreen::COUNTER,
        [answer](fiscal::BridgeToolResult saved) { answer(Done{saved.ok, saved.message}); },
        // The register takes a few seconds to connect again; its new state reaches the screen.
        [client, pushStatus](fiscal::BridgeAnswer info) { pushStatus({fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER)}); });
  });
  // `ok` is true only when info came back as JSON. The status line is built in either case, so a
  // failure still has a message to show.
  api.method<Empty, Outcome<BridgeState>>("bridge.status", [&boot](const Empty&, Answer<Outcome<BridgeState>> answer) {
    withBridge(boot, answer, [answer](Client client, runtime::SaleRuntime&) {
      client->info([client, answer](fiscal::BridgeAnswer info) {
        const auto* body = std::get_if<json::value>(&info);
        answer(BridgeState{body != nullptr, fiscal::bridgeStatusLine(info, fiscal::BridgeScreen::COUNTER), body ? *body : json::value(nullptr)});
      });
    });
  });
  api.method<CardAppAsked, Outcome<Said>>("bridge.cardApp", [&boot](const CardAppAsked& asked, Answer<Outcome<Said>> answer) {
    withBridge(boot, answer, [answer, mealCard = asked.mealCard.value_or(false)](Client client, runtime::SaleRuntime&) {
      client->openCardApp(mealCard, [client, answer](fiscal::BridgeAnswer opened) {
        // A null result means the refusal was already sent, so the success text is sent only when
        // the bridge answered.
        if (answered(opened, answer)) answer(Said{"Cihazda kart uygulaması açıldı; iadeyi orada tamamlayın."});
      });
    });
  });
}

void addReportMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<XCopy>>("bridge.xReportText", [&boot](const Empty&, Answer<Outcome<XCopy>> answer) {
    withBridge(boot, answer, [answer](Client client, runtime::SaleRuntime&) {
      client->report("X", std::nullopt, [client, answer](fiscal::BridgeAnswer read) {
        const auto* body = answered(read, answer);
        if (!body) return;
        const auto copy = fiscal::readXReportCopy(*body);
        answer(XCopy{copy.text, copy.zNo});
      });
    });
  });
  api.method<ZAsked, Outcome<ReportText>>("bridge.zReportText", [&boot](const ZAsked& asked, Answer<Outcome<ReportText>> answer) {
    // The Z number is checked before the bridge is reached, and a bad one answers a BAD_PARAMS
    // error rather than a refusal. For example, zNo 0 never leaves the core.
    if (asked.zNo < 1) return answer.error({"BAD_PARAMS", "Z numarasını yazın."});
    withBridge(boot, answer, [answer, zNo = asked.zNo](Client client, runtime::SaleRuntime&) {
      client->report("Z", zNo, [client, answer](fiscal::BridgeAnswer read) {
        // An answer without a "Text" field gives an empty text.
        if (const auto* body = answered(read, answer)) answer(ReportText{textAt(*body, "Text").value_or("")});
      });
    });
  });
  api.method<MemoryAsked, Outcome<MemoryPrinted>>("bridge.fiscalMemory", [&boot](const MemoryAsked& asked, Answer<Outcome<MemoryPrinted>> answer) {
    // Only a reversed range is rejected; from 5 to 5 asks for a single entry. The range counts as
    // dates unless `byDate` is false.
    if (asked.to < asked.from) return answer.error({"BAD_PARAMS", "Başlangıç ve bitişi yazın."});
    withBridge(boot, answer, [answer, asked](Client client, runtime::SaleRuntime&) {
      client->fiscalMemory(asked.from, asked.to, asked.byDate.value_or(true), [client, answer](fiscal::BridgeAnswer read) {
        if (const auto* body = answered(read, answer)) answer(MemoryPrinted{"Mali hafıza raporu yazarkasadan basıldı", textAt(*body, "Text").value_or("")});
      });
    });
  });
  api.method<JournalAsked, Outcome<Said>>("bridge.eruCopy", [&boot](const JournalAsked& asked, Answer<Outcome<Said>> answer) {
    if (asked.slipNo < 1) return answer.error({"BAD_PARAMS", "Fiş numarasını yazın."});
    withBridge(boot, answer, [answer, asked](Client client, runtime::SaleRuntime&) {
      fiscal::eruCopyWithDefaults(*client, asked.eruNo, asked.zNo, asked.slipNo, [client, answer, asked](fiscal::BridgeAnswer copied) {
        if (!answered(copied, answer)) return;
        // For example, zNo 12 and slip 40 give "EKÜ kopyası basıldı (Z 12, fiş 40)". Without zNo
        // the message says "güncel".
        const std::string z = asked.zNo ? std::to_string(*asked.zNo) : "güncel";
        answer(Said{"EKÜ kopyası basıldı (Z " + z + ", fiş " + std::to_string(asked.slipNo) + ")"});
      });
    });
  });
  // The register's sections, with the one proposed for each tax class.
  api.method<SectionsAsked, Outcome<Sections>>("bridge.sections", [&boot](const SectionsAsked& asked, Answer<Outcome<Sections>> answer) {
    // Without classes the sections are still listed, with no proposals.
    withBridge(boot, answer, [answer, classes = asked.classes.value_or(std::vector<TaxClass>{})](Client client, runtime::SaleRuntime&) {
      client->sections([client, answer, classes](fiscal::BridgeAnswer read) {
        const auto* body = answered(read, answer);
        if (!body) return;
        // A body that is not an array lists no sections.
        Sections listed{body->is_array() ? body->get_array() : json::array(), {}};
        for (const auto& taxClass : classes) {
          // Proposals follow the order of the given classes, and each one is weighed against the
          // full list. Repeated classes each get their own proposal.
          const auto section = fiscal::proposeSection(taxClass.name, taxClass.rateBp, listed.sections);
          listed.proposals.push_back({taxClass.code, section});
        }
        answer(listed);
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
