/*
 * Gives the screens the counter's config, the fiscal register's badge and the drawer. Config goes
 * through forScreen on reads, on sets and on pushes, so tokens leave the core only as a hasToken
 * flag. config.set puts stored tokens back with withStoredTokens before storing. The badge is
 * built from a fiscal snapshot, both on request and in the event handler set on boot.saleEvents.
 */
#include "api/counter_methods.h"
#include "api/shared_records.h"

#include "domain/fiscal_device.h"

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

// Tokens stay in the core: the screens learn only whether one is set.
json::object forScreen(json::object config) {
  // The config is expected to hold a `fiscal` object and a `callerId` object; as_object throws on
  // any other value.
  auto& fiscal = config["fiscal"].as_object();
  if (const auto* token = fiscal.if_contains("token")) {
    // Only a non-empty text token counts as set. Without a token key, no hasToken is added.
    fiscal["hasToken"] = token->is_string() && !token->get_string().empty();
    fiscal.erase("token");
  }
  auto& device = config["callerId"].as_object()["device"];
  if (device.is_object()) {
    device.as_object()["hasToken"] = true;
    device.as_object().erase("token");
  }
  return config;
}

// An edit without a token keeps the stored one, when it names the same place.
json::object withStoredTokens(json::object edit, const json::object& stored) {
  // The stored token is copied only when the edit has none, both records are objects, the place
  // key is in both with equal values, and a token was stored. For example, an edit with a changed
  // bridgeUrl stays without a token.
  auto keep = [](json::value* edited, const json::value* before, const char* place) {
    if (!edited || !edited->is_object() || !before || !before->is_object()) return;
    auto& record = edited->as_object();
    if (record.contains("token")) return;
    const auto& old = before->as_object();
    if (old.if_contains(place) && record.if_contains(place) && old.at(place) == record.at(place) && old.if_contains("token")) {
      record["token"] = old.at("token");
    }
  };
  keep(edit.if_contains("fiscal"), stored.if_contains("fiscal"), "bridgeUrl");
  auto* callerId = edit.if_contains("callerId");
  if (callerId && callerId->is_object()) {
    // The stored config is expected to have `callerId`; at() throws otherwise.
    keep(callerId->as_object().if_contains("device"), stored.at("callerId").as_object().if_contains("device"), "url");
  }
  return edit;
}

// The fiscal register's state as the badge shows it.
struct FiscalBadgeStatus {
  bool connected = false;
  bool paired = false;
  Nullable<std::string> message;
};
KUVEL_RECORD(FiscalBadgeStatus, (connected, paired, message))

struct FiscalBadgeData {
  Nullable<FiscalBadgeStatus> status;
  bool cardsAccepted = false;
};
BOOST_DESCRIBE_STRUCT(FiscalBadgeData, (), (status, cardsAccepted))

struct FiscalBadge {
  Nullable<FiscalBadgeStatus> status;
  Nullable<std::string> serial; // null when unknown
  Nullable<std::string> model;
  bool cardsAccepted = false;
};
BOOST_DESCRIBE_STRUCT(FiscalBadge, (), (status, serial, model, cardsAccepted))

Nullable<FiscalBadgeStatus> badgeStatus(const std::optional<domain::FiscalStatus>& status) {
  if (!status) return std::nullopt;
  return FiscalBadgeStatus{status->connected, status->paired, status->message};
}

} // namespace

void addConfigMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<ConfigData>>("config.get", [&boot](const Empty&, Answer<Outcome<ConfigData>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      if (!runtime.config()) return answer(refusal("Bu cihazda kasa ayarı yok."));
      answer(ConfigData{forScreen(runtime.config()->get())});
    });
  });
  api.method<ConfigData, Outcome<ConfigData>>("config.set", [&boot](const ConfigData& edit, Answer<Outcome<ConfigData>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      auto* config = runtime.config();
      if (!config) return answer(refusal("Bu cihazda kasa ayarı yok."));
      // The answer is read back from the config after it is set, so it shows what was stored,
      // filtered for the screen.
      config->set(withStoredTokens(edit.config, config->get()));
      answer(ConfigData{forScreen(config->get())});
    });
  });
  api.method<Approving, Outcome<Empty>>("counter.openDrawer", [&boot](const Approving& asked, Answer<Outcome<Empty>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // The till holds money: opening it outside a sale is someone's action, on the record.
      guarded(runtime, answer, "payment.collect", asked.approvingPin, [&runtime, answer](std::optional<std::string> approvedBy) {
        logStaffAction(runtime, "Çekmece açıldı", approvedBy);
        runtime.openDrawer([answer](bool opened) { opened ? answer(Empty{}) : answer(refusal("Çekmece açılamadı.")); });
      });
    });
  });
  api.method<Empty, Outcome<FiscalBadge>>("fiscal.badge", [&boot](const Empty&, Answer<Outcome<FiscalBadge>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Whether cards are taken is read now and captured, since the snapshot arrives later.
      runtime.session().fiscalSnapshot([answer, cards = runtime.takesCards()](domain::FiscalSnapshot snapshot) {
        const auto& info = snapshot.info;
        answer(FiscalBadge{badgeStatus(snapshot.status), info ? Nullable<std::string>(info->serial) : std::nullopt,
                           info ? Nullable<std::string>(info->model) : std::nullopt, cards});
      });
    });
  });
  // These handlers are called by the sale runtime's events. Pushed configs also go through
  // forScreen, so tokens never reach a screen this way either.
  boot.saleEvents.configChanged = [push = api.topic<ConfigData>("config.changed")](const json::object& config) { push({forScreen(config)}); };
  boot.saleEvents.fiscalBadge = [push = api.topic<FiscalBadgeData>("fiscal.badge"), &boot](const domain::FiscalSnapshot& snapshot) {
    const auto* sale = boot.saleRuntime();
    // With no sale runtime, cards count as accepted.
    push({badgeStatus(snapshot.status), sale == nullptr || sale->takesCards()});
  };
}

} // namespace kuvel::api::counter
