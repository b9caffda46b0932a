#include "api/kiosk_methods.h"
#include "api/sale_params.h"

#include "base/hub_route.h"
#include "base/instant.h"
#include "catalog/catalog_write.h"
#include "catalog/json_write.h"
#include "domain/check_json.h"
#include "runtime/boot.h"
#include "staff/permissions.h"

#include <boost/json/serialize.hpp>

#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

constexpr const char* kNoKiosk = "Kiosk çalışmıyor.";

json::object done(json::object data = {}) {
  data.emplace("ok", true);
  return data;
}
json::object refused(std::string message) { return {{"ok", false}, {"message", std::move(message)}}; }

std::optional<std::string> text(const json::object& params, std::string_view name) { return textAt(json::value(params), name); }
std::optional<std::int64_t> integer(const json::object& params, std::string_view name) { return integerAt(json::value(params), name); }

// The staff person signed in on the kiosk's staff area; forgotten when the area closes or the kiosk
// starts again.
struct KioskState {
  std::optional<staff::KioskPerson> person;
};

std::optional<domain::OrderItemInput> itemOf(const json::object& params) {
  const auto* item = params.if_contains("item");
  if (!item || !item->is_object()) return std::nullopt;
  return orderItemOf(item->get_object());
}

json::object pricedJson(const sync::PricedItem& priced) {
  if (!priced.ok) return {{"ok", false}, {"code", priced.code}, {"message", priced.message}};
  return done({{"totalMinor", priced.totalMinor}, {"lines", json_write::toJson(priced.lines)}});
}

json::object cartJson(sync::KioskSession& session) {
  json::array items;
  for (const auto& item : session.cart()) {
    items.push_back(json::object{{"key", item.key},
                                 {"productId", item.input.productId},
                                 {"quantity", item.input.quantity},
                                 {"unitTotalMinor", item.unitTotalMinor},
                                 {"lines", json_write::toJson(item.lines)}});
  }
  const auto promotions = session.promotions();
  json::array discounts;
  for (const auto& d : promotions.discounts) {
    discounts.push_back(json::object{{"campaignId", d.campaignId}, {"campaignName", d.campaignName},
                                     {"itemKey", d.itemKey ? json::value(*d.itemKey) : json::value(nullptr)}, {"amountMinor", d.amountMinor}});
  }
  return {{"items", std::move(items)},
          {"totalMinor", session.totalMinor()},
          {"discountMinor", promotions.totalDiscountMinor},
          {"payableMinor", session.payableMinor()},
          {"itemCount", session.itemCount()},
          {"promotions", std::move(discounts)}};
}

json::object personJson(const staff::KioskPerson& person) {
  json::object sections;
  for (const auto& section : staff::kioskSections()) sections[section.name] = staff::mayOpenSection(person, section.name);
  const bool tech = person.kind == staff::KioskPersonKind::TECH;
  return {{"kind", tech ? "TECH" : "STAFF"},
          {"name", staff::displayName(person)},
          {"role", tech ? json::value(nullptr) : json::value(person.member->role)},
          {"roleLabel", tech ? json::value(nullptr) : json::value(staff::roleLabel(person.member->role))},
          {"userId", tech ? json::value(nullptr) : json::value(person.member->userId)},
          {"sections", std::move(sections)}};
}

std::string personText(const staff::KioskPerson& person) {
  if (person.kind == staff::KioskPersonKind::TECH) return staff::displayName(person);
  return staff::displayName(person) + " (" + std::string(staff::roleLabel(person.member->role)) + ")";
}

const char* printedName(printing::PrintOutcome outcome) {
  switch (outcome) {
  case printing::PrintOutcome::PRINTED: return "PRINTED";
  case printing::PrintOutcome::NO_PRINTER: return "NO_PRINTER";
  case printing::PrintOutcome::OFFLINE: return "OFFLINE";
  case printing::PrintOutcome::FAILED: return "FAILED";
  }
  return "FAILED";
}

const char* recoveryName(domain::RecoveryResult result) {
  switch (result) {
  case domain::RecoveryResult::NOTHING: return "NOTHING";
  case domain::RecoveryResult::RESOLVED: return "RESOLVED";
  case domain::RecoveryResult::UNKNOWN: return "UNKNOWN";
  }
  return "UNKNOWN";
}

std::string reportPrintText(fiscal::Printed printed) {
  switch (printed) {
  case fiscal::Printed::PRINTED: return "Rapor yazıcıya gönderildi.";
  case fiscal::Printed::NO_PRINTER:
    return "Yazıcı yok: kioskun kendi yazıcısı (Ayarlar → Fiş yazıcısı) ya da şubede bu kioska atanmış ağ yazıcısı tanımlı değil.";
  case fiscal::Printed::OFFLINE: return "Hub'a ulaşılamadı; rapor yazdırılamadı.";
  }
  return "";
}

class KioskMethods : public std::enable_shared_from_this<KioskMethods> {
public:
  KioskMethods(ScreenApi& api, runtime::Boot& boot) : api_(api), boot_(boot) {}

  void add();

private:
  using Method = std::function<void(runtime::KioskRuntime&, const json::object&, const Reply&)>;

  // A method of the running kiosk; without one it answers that the kiosk is not running.
  void kiosk(const char* name, Method method) {
    api_.add(name, [this, self = shared_from_this(), method = std::move(method)](const json::object& params, Reply reply) {
      auto* runtime = boot_.kioskRuntime();
      if (!runtime) return reply.result(refused(kNoKiosk));
      method(*runtime, params, reply);
    });
  }
  // A staff method: only for a signed-in person whose role opens `section`.
  void staffOnly(const char* name, const char* section, Method method) {
    kiosk(name, [this, section, method = std::move(method)](runtime::KioskRuntime& runtime, const json::object& params, const Reply& reply) {
      if (!state_->person) return reply.result(refused("Önce personel PIN'i girin."));
      if (!staff::mayOpenSection(*state_->person, section)) {
        const std::string who = std::string_view(section) == "reports" ? "kasiyer ya da müdür" : "müdür";
        return reply.result(refused("Bu bölüm için yetkiniz yok (" + who + " PIN'i gerekir)."));
      }
      method(runtime, params, reply);
    });
  }

  void addGuestMethods();
  void addStaffMethods();
  void addDayEndMethods();
  void addAreaMethods();
  void follow(runtime::KioskRuntime& runtime);

  ScreenApi& api_;
  runtime::Boot& boot_;
  std::shared_ptr<KioskState> state_ = std::make_shared<KioskState>();
};

void KioskMethods::add() {
  addGuestMethods();
  addStaffMethods();
  addDayEndMethods();
  addAreaMethods();
  boot_.onKioskStarted = [this, self = shared_from_this()](runtime::KioskRuntime& runtime) {
    state_->person.reset();
    follow(runtime);
  };
}

void KioskMethods::follow(runtime::KioskRuntime& runtime) {
  runtime.onCatalogChange([this, &runtime] { api_.push("catalog.changed", json::object{{"version", runtime.session().catalog()->version}}); });
  runtime.onAvailabilityChange([this](const json::array& entries) { api_.push("availability.changed", json::object{{"entries", entries}}); });
  runtime.config().onChange([this, &runtime](const json::object&) {
    api_.push("config.changed", json::object{{"config", runtime.config().forScreen()}});
  });
}

void KioskMethods::addGuestMethods() {
  kiosk("kiosk.state", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    reply.result(done({{"linked", k.linked()},
                       {"hubUrl", k.hubUrl()},
                       {"link", k.linkStatus()},
                       {"settings", runtime::kioskSettingsJson(k.settings())},
                       {"appearance", k.settings().appearance},
                       {"hasPrinter", k.hasPrinter()},
                       {"pavo", k.pavo() != nullptr},
                       {"businessDate", k.session().businessDateNow()}}));
  });
  kiosk("kiosk.catalog", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    if (auto language = text(params, "language")) k.session().language = *language;
    const auto display = k.session().display();
    reply.result(done({{"language", k.session().language}, {"catalog", catalogForScreens(*display)}, {"availability", k.availability()}}));
  });
  kiosk("kiosk.price", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto type = parseEnum<ItemType>(text(params, "itemType").value_or("PRODUCT"));
    if (!type) return reply.error({"BAD_PARAMS", "itemType geçersiz"});
    const auto price = k.session().price(*type, text(params, "itemId").value_or(""));
    reply.result(done({{"priceMinor", price ? json::value(*price) : json::value(nullptr)}}));
  });
  kiosk("kiosk.priceItem", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto item = itemOf(params);
    if (!item) return reply.error({"BAD_PARAMS", "item gerekli"});
    reply.result(pricedJson(k.session().priceItem(*item)));
  });
  kiosk("kiosk.add", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto item = itemOf(params);
    if (!item) return reply.error({"BAD_PARAMS", "item gerekli"});
    auto answer = pricedJson(k.session().add(*item));
    answer["cart"] = cartJson(k.session());
    reply.result(answer);
  });
  kiosk("kiosk.replace", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto item = itemOf(params);
    const auto key = text(params, "key");
    if (!item || !key) return reply.error({"BAD_PARAMS", "key ve item gerekli"});
    auto answer = pricedJson(k.session().replace(*key, *item));
    answer["cart"] = cartJson(k.session());
    reply.result(answer);
  });
  kiosk("kiosk.setQuantity", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto key = text(params, "key");
    const auto quantity = integer(params, "quantity");
    if (!key || !quantity) return reply.error({"BAD_PARAMS", "key ve quantity gerekli"});
    k.session().setQuantity(*key, *quantity);
    reply.result(done({{"cart", cartJson(k.session())}}));
  });
  kiosk("kiosk.cart", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) { reply.result(done({{"cart", cartJson(k.session())}})); });
  kiosk("kiosk.upsells", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    json::array ids;
    for (const auto& product : k.session().upsells(static_cast<std::size_t>(std::max<std::int64_t>(0, integer(params, "count").value_or(3))))) {
      ids.emplace_back(product.id);
    }
    reply.result(done({{"productIds", std::move(ids)}}));
  });
  kiosk("kiosk.setOrder", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    auto& session = k.session();
    if (auto service = text(params, "serviceType")) {
      const auto type = parseEnum<ServiceType>(*service);
      if (!type || (*type != ServiceType::DINE_IN && *type != ServiceType::TAKEAWAY)) return reply.error({"BAD_PARAMS", "serviceType DINE_IN ya da TAKEAWAY olmalı"});
      session.serviceType = *type;
    }
    if (auto name = text(params, "pickupName")) session.pickupName = *name;
    if (auto tent = text(params, "tableTent")) session.tableTent = *tent;
    if (const auto* billing = params.if_contains("billing")) session.billing = billing->is_object() ? std::optional(billing->get_object()) : std::nullopt;
    reply.result(done({{"cart", cartJson(session)}}));
  });
  kiosk("kiosk.reset", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    k.session().reset();
    reply.result(done());
  });
  kiosk("kiosk.payByCard", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto type = parseEnum<PaymentType>(text(params, "paymentType").value_or("CARD"));
    if (!type || (*type != PaymentType::CARD && *type != PaymentType::MEAL_CARD && *type != PaymentType::CASH)) {
      return reply.error({"BAD_PARAMS", "paymentType CARD, MEAL_CARD ya da CASH olmalı"});
    }
    k.session().payByCard(*type, text(params, "provider"), [reply](sync::KioskPayment paid) {
      if (!paid.outcome.ok) {
        return reply.result(json::object{{"ok", false}, {"reason", paid.outcome.reason.value_or("DEVICE_ERROR")}, {"message", paid.outcome.message}});
      }
      reply.result(done({{"checkId", paid.checkId}, {"displayNumber", paid.displayNumber}}));
    });
  });
  kiosk("kiosk.requestCashPayment", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    k.session().requestCashPayment([&k, reply](sync::CashRequest cash) {
      if (!cash.ok) return reply.result(json::object{{"ok", false}, {"code", cash.code}, {"message", cash.message}});
      json::object answer{{"ok", true},         {"checkId", cash.checkId}, {"displayNumber", cash.displayNumber},
                          {"token", cash.token}, {"expiresAt", cash.expiresAt}, {"totalMinor", cash.totalMinor}};
      k.printSlip({printing::SlipType::CASH_QR_SLIP, cash.checkId, cash.token}, [reply, answer](printing::PrintOutcome printed) mutable {
        answer["printed"] = printedName(printed);
        reply.result(answer);
      });
    });
  });
  kiosk("kiosk.printSlip", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto type = parseEnum<printing::SlipType>(text(params, "slipType").value_or("ORDER_SLIP"));
    const auto checkId = text(params, "checkId");
    if (!type || !checkId || (*type != printing::SlipType::ORDER_SLIP && *type != printing::SlipType::CASH_QR_SLIP)) {
      return reply.error({"BAD_PARAMS", "slipType ve checkId gerekli"});
    }
    k.printSlip({*type, *checkId, text(params, "qrToken")}, [reply](printing::PrintOutcome printed) { reply.result(done({{"printed", printedName(printed)}})); });
  });
  kiosk("kiosk.recover", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    k.session().recover([reply](domain::RecoveryResult result) { reply.result(done({{"result", recoveryName(result)}})); });
  });
}

void KioskMethods::addStaffMethods() {
  kiosk("kiosk.staffAccess", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const bool refresh = params.contains("refresh") && params.at("refresh") == true;
    auto answer = [&k, reply] { reply.result(done({{"enabled", k.signIn().enabled()}, {"lockedSeconds", k.signIn().lockedSeconds()}})); };
    if (!refresh) return answer();
    k.signIn().refresh(answer);
  });
  kiosk("kiosk.signIn", [this](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto checked = k.signIn().check(text(params, "pin").value_or(""));
    if (!checked.ok) {
      switch (checked.reason.value_or(staff::KioskRefusal::WRONG)) {
      case staff::KioskRefusal::LOCKED:
        return reply.result(refused("Çok fazla hatalı deneme. " + std::to_string(k.signIn().lockedSeconds()) + " sn bekleyin."));
      case staff::KioskRefusal::NOT_ALLOWED: return reply.result(refused("Bu PIN ile kiosk menüsüne girilemez: kasiyer ya da müdür PIN'i gerekir."));
      case staff::KioskRefusal::WRONG: return reply.result(refused("PIN hatalı"));
      }
    }
    state_->person = checked.person;
    k.log(LogLevel::Info, "Personel menüsü açıldı: " + personText(*checked.person));
    reply.result(done({{"person", personJson(*checked.person)}}));
  });
  kiosk("kiosk.signOut", [this](runtime::KioskRuntime&, const json::object&, const Reply& reply) {
    state_->person.reset();
    reply.result(done());
  });
  kiosk("kiosk.log", [this](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto level = text(params, "level").value_or("INFO");
    const auto message = text(params, "message");
    if (!message) return reply.error({"BAD_PARAMS", "message gerekli"});
    const auto* context = params.if_contains("context");
    json::object full = context && context->is_object() ? context->get_object() : json::object{};
    if (state_->person) full["person"] = staff::displayName(*state_->person);
    k.log(level == "ERROR" ? LogLevel::Error : level == "WARN" ? LogLevel::Warn : level == "DEBUG" ? LogLevel::Debug : LogLevel::Info, *message, full);
    reply.result(done());
  });
}

void KioskMethods::addDayEndMethods() {
  staffOnly("kiosk.days", "reports", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    k.staff().days([reply](json::array days) { reply.result(done({{"days", std::move(days)}})); });
  });
  staffOnly("kiosk.report", "reports", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto date = text(params, "businessDate").value_or(k.session().businessDateNow());
    k.staff().report(date, [reply, date](std::optional<fiscal::SourcedReport> report) {
      if (!report) return reply.result(refused("Rapor okunamadı."));
      json::object answer{{"businessDate", date}, {"source", enumName(report->source)}, {"report", report->report}};
      if (report->source == fiscal::ReportSource::LOCAL) answer["message"] = "Hub'a ulaşılamadı: yalnız bu kioskun açıldığından beri sattıkları gösteriliyor.";
      reply.result(done(std::move(answer)));
    });
  });
  staffOnly("kiosk.printReport", "reports", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto date = text(params, "businessDate").value_or(k.session().businessDateNow());
    k.staff().print(date, std::nullopt, std::nullopt, [reply](fiscal::Printed printed) {
      reply.result(done({{"printed", enumName(printed)}, {"message", reportPrintText(printed)}}));
    });
  });
  staffOnly("kiosk.xReport", "reports", [this](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    const std::string who = staff::displayName(*state_->person);
    k.staff().xReport([&k, reply, who](domain::DeviceResult<std::monostate> result) {
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&result)) return reply.result(refused("X raporu alınamadı: " + failure->message));
      k.log(LogLevel::Info, "X raporu alındı (" + who + ")");
      reply.result(done({{"message", "X raporu yazarkasadan alındı."}}));
    });
  });
  staffOnly("kiosk.zReport", "reports", [this](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    const std::string who = staff::displayName(*state_->person);
    k.staff().zReport([&k, reply, who](domain::DeviceResult<fiscal::ZOutcome> result) {
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&result)) return reply.result(refused("Z raporu alınamadı: " + failure->message));
      const auto& z = std::get<fiscal::ZOutcome>(result);
      k.log(LogLevel::Info, "Gün sonu (Z " + z.zNo + ") alındı · " + who);
      json::object answer{{"zNo", z.zNo},
                          {"status", fiscal::zStatusName(z.comparison.status)},
                          {"ours", json_write::toJson(z.comparison.ours)},
                          {"device", json_write::toJson(z.comparison.device)},
                          {"differenceMinor", z.comparison.differenceMinor},
                          {"stored", z.zReportId.has_value()},
                          {"printed", enumName(z.printed)},
                          {"message", z.zReportId ? reportPrintText(z.printed) : "Hub'a ulaşılamadı; Z kioskta saklandı, bağlantı gelince gönderilecek."}};
      reply.result(done(std::move(answer)));
    });
  });
}

void KioskMethods::addAreaMethods() {
  staffOnly("kiosk.checks", "refund", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto date = text(params, "businessDate").value_or(k.session().businessDateNow());
    k.checksOf(date, [reply](std::vector<domain::Check> checks) {
      json::array list;
      for (const auto& check : checks) list.push_back(domain::checkToJson(check));
      reply.result(done({{"checks", std::move(list)}}));
    });
  });
  staffOnly("kiosk.refund", "refund", [this](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto checkId = text(params, "checkId");
    const auto paymentId = text(params, "refundedPaymentId");
    const auto lines = arrayAt(json::value(params), "lineIds");
    if (!checkId || !paymentId || !lines) return reply.error({"BAD_PARAMS", "checkId, refundedPaymentId ve lineIds gerekli"});
    sync::RefundAsked asked;
    asked.refundedPaymentId = *paymentId;
    for (const auto& line : *lines) {
      if (line.is_string()) asked.lineIds.emplace_back(line.get_string());
    }
    const auto& person = *state_->person;
    if (person.kind == staff::KioskPersonKind::STAFF) asked.approvedBy = person.member->userId;
    asked.inCash = params.contains("inCash") && params.at("inCash") == true;
    const auto date = text(params, "businessDate").value_or(k.session().businessDateNow());
    k.checksOf(date, [&k, reply, asked, id = *checkId](std::vector<domain::Check> checks) {
      const auto found = std::find_if(checks.begin(), checks.end(), [&](const domain::Check& c) { return c.id == id; });
      if (found == checks.end()) return reply.result(refused("Satış bulunamadı."));
      k.session().refund(*found, asked, [&k, reply](domain::RefundOutcome outcome) {
        if (!outcome.ok) return reply.result(refused(outcome.message));
        if (auto* link = k.link()) link->kick();
        reply.result(done({{"paymentId", outcome.paymentId},
                           {"amountMinor", outcome.amountMinor},
                           {"paymentType", enumName(outcome.paymentType)},
                           {"receiptNo", outcome.receiptNo}}));
      });
    });
  });
  staffOnly("kiosk.setAvailability", "menu", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto itemId = text(params, "itemId");
    const auto available = params.contains("available") && params.at("available").is_bool() ? std::optional(params.at("available").as_bool()) : std::nullopt;
    if (!itemId || !available) return reply.error({"BAD_PARAMS", "itemId ve available gerekli"});
    // Sold out until the business day ends; released with no end.
    const auto zone = k.session().catalog()->timeZone.value_or("Europe/Istanbul");
    const auto end = *available ? std::nullopt : businessDayEnd(k.now(), zone);
    json::object entry{{"itemType", "PRODUCT"}, {"itemId", *itemId}, {"available", *available}, {"until", end ? json::value(formatInstant(*end)) : json::value(nullptr)}};
    k.setAvailability(std::move(entry), [reply](bool taken) {
      reply.result(taken ? done() : refused("Hub'a ulaşılamadı; değiştirilemedi."));
    });
  });
  staffOnly("kiosk.config", "settings", [](runtime::KioskRuntime& k, const json::object&, const Reply& reply) {
    reply.result(done({{"config", k.config().forScreen()}}));
  });
  staffOnly("kiosk.saveConfig", "settings", [](runtime::KioskRuntime& k, const json::object& params, const Reply& reply) {
    const auto* config = params.if_contains("config");
    if (!config || !config->is_object()) return reply.error({"BAD_PARAMS", "config gerekli"});
    k.config().setFromScreen(config->get_object());
    reply.result(done({{"config", k.config().forScreen()}}));
  });
}

} // namespace

void addKioskMethods(ScreenApi& api, runtime::Boot& boot) {
  // Kept alive by the methods it adds.
  std::make_shared<KioskMethods>(api, boot)->add();
}

} // namespace kuvel::api
