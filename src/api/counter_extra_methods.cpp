#include "api/counter_extra_methods.h"

#include "api/counter_methods.h"
#include "api/sale_params.h"
#include "base/domain_error.h"
#include "base/enums.h"
#include "base/instant.h"
#include "base/money.h"
#include "base/time_zone.h"
#include "catalog/catalog_write.h"
#include "catalog/settings.h"
#include "printing/hub_print.h"
#include "printing/host_printer.h"
#include "printing/printer_target.h"
#include "printing/render_slip.h"
#include "printing/slip_data.h"
#include "printing/store_printing.h"
#include "runtime/local_settings.h"
#include "sync/hub_api_printing.h"
#include "domain/check_json.h"
#include "runtime/boot.h"
#include "sync/hub_api_customers.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

using counter::integerParam;
using counter::refused;
using counter::refusedWithCode;
using counter::textParam;

const char* const kNoHubForVoucher = "Hub'a ulaşılamıyor; çek şimdi kontrol edilemiyor";
const char* const kNoHubForCustomers = "Hub'a ulaşılamadı; müşteriler okunamadı.";
const char* const kNoHubForSaving = "Hub'a ulaşılamadı; müşteri kaydedilemedi.";
const char* const kNoAccounts = "Cariler okunamadı (internet bağlantısı gerekir).";

std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

json::object checkAnswer(const domain::CashierSession& session) {
  const auto* check = session.current();
  return {{"ok", true}, {"check", check ? json::value(domain::checkToJson(*check)) : json::value(nullptr)}};
}

// The message of a hub refusal (its body's, else the caller's own text), else `otherwise`.
template <class T> std::string refusalText(const HubResult<T>& result, const std::string& otherwise) {
  const auto* refusal = result.refusal();
  return refusal && !refusal->message.empty() ? refusal->message : otherwise;
}

std::string voucherNotFound(int) { return "Çek bulunamadı"; }
std::string notSaved(int) { return "Kaydedilemedi"; }

std::optional<std::string> phoneOf(const domain::Check& check) {
  const auto* phone = check.customer ? check.customer->if_contains("phone") : nullptr;
  if (!phone || !phone->is_string() || phone->get_string().empty()) return std::nullopt;
  return std::string(phone->get_string());
}

std::optional<std::string> customerIdOf(const domain::Check& check) {
  const auto* id = check.customer ? check.customer->if_contains("customerId") : nullptr;
  if (!id || !id->is_string()) return std::nullopt;
  return std::string(id->get_string());
}

double pointsOf(const json::value& customer) {
  const auto* points = memberOf(customer, "loyaltyPoints");
  return points && points->is_number() ? points->to_number<double>() : 0.0;
}

// The balance of the current check's customer as the hub holds it, less the points this check has
// redeemed already (the hub may not have booked them yet, and points are not spent twice): nothing
// when the check has no customer with a phone; 0 when the hub does not list that customer.
struct Balance {
  std::string customerId;
  std::string name;
  double points = 0;
};
using BalanceDone = std::function<void(std::optional<Balance>, std::optional<std::string> failure)>;

void readBalance(const domain::Check& check, const HubSend& hub, BalanceDone done) {
  const auto id = customerIdOf(check);
  const auto phone = phoneOf(check);
  if (!id || !phone) return done(std::nullopt, std::nullopt);
  const auto* name = check.customer->if_contains("name");
  Balance balance{*id, name && name->is_string() ? std::string(name->get_string()) : std::string(), 0};
  const double redeemed = check.loyalty ? static_cast<double>(check.loyalty->redeemed) : 0.0;
  sync::CustomersApi(HubCaller(hub)).byPhone(*phone, [balance, redeemed, done](HubResult<json::array> found) mutable {
    if (!found.ok()) return done(std::nullopt, refusalText(found, kNoHubForCustomers));
    for (const auto& customer : *found.value())
      if (textAt(customer, "id") == balance.customerId) balance.points = std::max(0.0, pointsOf(customer) - redeemed);
    done(balance, std::nullopt);
  });
}

std::optional<std::int64_t> integerOf(const json::value& record, std::string_view name) {
  const auto* value = memberOf(record, name);
  if (!value || !value->is_number()) return std::nullopt;
  return value->to_number<std::int64_t>();
}

domain::Voucher voucherOf(const json::object& record) {
  return {textAt(record, "id").value_or(""), textAt(record, "code").value_or(""), textAt(record, "status").value_or(""),
          textAt(record, "validFrom"),        textAt(record, "validTo"),           integerOf(record, "minSpendMinor"),
          integerOf(record, "amountMinor"),   integerOf(record, "percentBp")};
}

// {id, title, phone?, billing?} as the hub lists accounts; nothing without an id and a title.
std::optional<domain::CustomerAccount> accountOf(const json::value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const auto& record = *value;
  domain::CustomerAccount account{textAt(record, "id").value_or(""), textAt(record, "title").value_or(""), textAt(record, "phone"), objectAt(record, "billing")};
  if (account.id.empty() || account.title.empty()) return std::nullopt;
  return account;
}

void kick(runtime::SaleRuntime& runtime) {
  if (auto* upload = runtime.upload()) upload->kick();
}

// The session action `act` on the counter's runtime, its answer sent as it comes.
void onSale(runtime::Boot& boot, const Reply& reply, const std::function<void(runtime::SaleRuntime&, Answer)>& act) {
  counter::withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
    act(runtime, [reply, &runtime](json::object answer) {
      if (answer["ok"] == json::value(true)) kick(runtime);
      reply.result(std::move(answer));
    });
  });
}

} // namespace

std::optional<TimePoint> pickupInstant(TimePoint now, std::optional<std::int64_t> minutes, const std::optional<std::string>& at) {
  if (minutes) {
    if (*minutes < 0 || *minutes > 24 * 60) return std::nullopt;
    return now + std::chrono::minutes(*minutes);
  }
  const auto minuteOfDay = at ? parseClockTime(*at) : std::nullopt;
  const auto today = toLocal(now, storeTimeZone);
  if (!minuteOfDay || !today) return std::nullopt;
  auto due = fromLocal(today->year, today->month, today->day, *minuteOfDay, storeTimeZone);
  if (due && *due < now - std::chrono::minutes(5)) due = fromLocal(today->year, today->month, today->day + 1, *minuteOfDay, storeTimeZone);
  return due;
}

void findCustomers(const HubSend& hub, const std::string& text, bool withAccounts, Answer done) {
  sync::CustomersApi customers{HubCaller(hub)};
  const std::string digits = digitsOf(text);
  auto listCustomers = [customers, text, digits, done](json::array accounts, std::optional<std::string> accountsFailure) mutable {
    auto answer = [accounts, accountsFailure, done](HubResult<json::array> found) {
      if (!found.ok()) return done(refused(refusalText(found, kNoHubForCustomers)));
      json::array shown;
      for (const auto& customer : *found.value()) {
        const auto id = textAt(customer, "id");
        const bool isAccount = std::any_of(accounts.begin(), accounts.end(), [&](const json::value& a) { return id && textAt(a, "customerId") == id; });
        if (!isAccount) shown.push_back(customer);
      }
      json::object result{{"ok", true}, {"customers", std::move(shown)}, {"accounts", accounts}};
      if (accountsFailure) result["accountsMessage"] = *accountsFailure;
      done(std::move(result));
    };
    if (digits.size() >= 10) customers.byPhone(digits, answer);
    else customers.search(text, answer);
  };
  if (!withAccounts) return listCustomers({}, std::nullopt);
  customers.accounts(text, [listCustomers](HubResult<json::array> found) mutable {
    if (found.ok()) listCustomers(*found.value(), std::nullopt);
    else listCustomers({}, std::string(kNoAccounts));
  });
}

void saveCustomer(const HubSend& hub, const json::object& customer, Answer done) {
  sync::CustomersApi(HubCaller(hub, notSaved)).save(customer, [done](HubResult<json::object> saved) {
    if (saved.ok()) return done({{"ok", true}, {"customer", *saved.value()}});
    done(refused(refusalText(saved, kNoHubForSaving)));
  });
}

void loyaltyOf(domain::CashierSession& session, const HubSend& hub, Answer done) {
  const auto* check = session.current();
  if (!check) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
  const std::int64_t value = session.pointValueMinor();
  readBalance(*check, hub, [&session, value, done](std::optional<Balance> balance, std::optional<std::string> failure) {
    if (failure) return done(refused(*failure));
    if (!balance) return done({{"ok", true}, {"known", false}});
    const auto* now = session.current();
    const std::int64_t most = now ? domain::maxRedeemablePoints(balance->points, now->totals.dueMinor, value) : 0;
    done({{"ok", true},
          {"known", true},
          {"customerName", balance->name},
          {"points", balance->points},
          {"balanceMinor", domain::pointsValueMinor(static_cast<std::int64_t>(balance->points), value)},
          {"redeemablePoints", most},
          {"redeemableMinor", domain::pointsValueMinor(most, value)}});
  });
}

void redeemPoints(domain::CashierSession& session, const HubSend& hub, std::int64_t points, Answer done) {
  const auto* check = session.current();
  if (!check) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
  const std::string checkId = check->id;
  readBalance(*check, hub, [&session, points, checkId, done](std::optional<Balance> balance, std::optional<std::string> failure) {
    if (failure) return done(refused(*failure));
    const auto* now = session.current();
    if (!now || now->id != checkId) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
    if (!balance) return done(refusedWithCode("NO_CUSTOMER", "puan için önce müşteri seçin"));
    try {
      const std::int64_t before = now->totals.dueMinor;
      session.redeemPoints(points, balance->points);
      auto answer = checkAnswer(session);
      answer["discountMinor"] = before - session.current()->totals.dueMinor;
      done(std::move(answer));
    } catch (const DomainError& error) {
      done(refusedWithCode(error.code(), error.what()));
    }
  });
}

void redeemVoucher(domain::CashierSession& session, const HubSend& hub, const std::string& code, Answer done) {
  const auto* check = session.current();
  if (!check) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
  const std::string checkId = check->id;
  sync::CustomersApi(HubCaller(hub, voucherNotFound)).voucher(code, [&session, checkId, done](HubResult<json::object> found) {
    if (!found.ok()) return done(refused(refusalText(found, kNoHubForVoucher)));
    const auto* now = session.current();
    if (!now || now->id != checkId) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
    try {
      const std::int64_t before = now->totals.dueMinor;
      session.redeemVoucher(voucherOf(*found.value()));
      auto answer = checkAnswer(session);
      answer["discountMinor"] = before - session.current()->totals.dueMinor;
      done(std::move(answer));
    } catch (const DomainError& error) {
      done(refusedWithCode(error.code(), error.what()));
    }
  });
}

AccountRisk accountRisk(std::int64_t balanceMinor, std::optional<std::int64_t> riskLimitMinor, const std::string& riskAction,
                        std::int64_t amountMinor) {
  if (!riskLimitMinor || riskAction == "NONE" || riskAction.empty()) return {"PASS", 0};
  const std::int64_t over = checkSafe(Int128(balanceMinor) + amountMinor - *riskLimitMinor);
  if (over <= 0) return {"PASS", 0};
  return {riskAction, over};
}

void accountCharge(const HubSend& hub, const std::string& accountId, std::int64_t amountMinor, Answer done) {
  sync::CustomersApi(HubCaller(hub)).account(accountId, [amountMinor, done](HubResult<json::object> found) {
    if (!found.ok()) return done(refused(refusalText(found, "Cari okunamadı (internet bağlantısı gerekir).")));
    const auto& account = *found.value();
    const auto risk = accountRisk(integerOf(account, "balanceMinor").value_or(0), integerOf(account, "riskLimitMinor"),
                                  textAt(account, "riskAction").value_or("NONE"), amountMinor);
    done({{"ok", true}, {"account", account}, {"risk", risk.action}, {"overMinor", risk.overMinor}});
  });
}

namespace {

// The meal-card firms of the payment.acquirers setting that have codes, as {code, name}.
json::array mealCardFirms(const Catalog* catalog) {
  json::array firms;
  const auto acquirers = settingValue(catalog ? &catalog->settings : nullptr, "payment.acquirers");
  if (!acquirers.is_array()) return firms;
  for (const auto& acquirer : acquirers.get_array()) {
    const auto code = textAt(acquirer, "code");
    if (textAt(acquirer, "kind") == "MEAL_CARD" && code && !code->empty())
      firms.push_back(json::object{{"code", *code}, {"name", textAt(acquirer, "name").value_or(*code)}});
  }
  return firms;
}

json::object tsmAnswer(const fiscal::TsmAnswer& answer) {
  json::object result{{"ok", answer.ok}, {"message", answer.message}, {"closed", answer.closed}};
  if (!answer.data.is_null()) result["data"] = answer.data;
  return result;
}

// The payment view's fiscal-register strip: the wireless terminals' mode and whether the current
// check waits on one.
void addTsmMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("counter.paymentOptions", [&boot](const json::object&, Reply reply) {
    onSale(boot, reply, [](runtime::SaleRuntime& runtime, Answer done) {
      const auto* check = runtime.session().current();
      const auto catalog = runtime.catalog();
      done({{"ok", true},
            {"mealCardFirms", mealCardFirms(catalog.get())},
            {"cardsAccepted", runtime.takesCards()},
            {"tsmMode", enumName(runtime.tsm().mode())},
            {"onDevice", check != nullptr && runtime.tsm().isOnDevice(check->id)}});
    });
  });
  api.add("counter.tsmSend", [&boot](const json::object&, Reply reply) {
    onSale(boot, reply, [](runtime::SaleRuntime& runtime, Answer done) {
      const auto* check = runtime.session().current();
      if (!check) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
      if (runtime.tsm().mode() == fiscal::TsmMode::OFF) return done(refused("Yazarkasa bağlantısı kullanılmıyor."));
      const std::string name = runtime.tsm().nameOf(*check);
      runtime.tsm().send(check->id, [&runtime, name, done](fiscal::TsmAnswer sent) {
        if (!sent.ok) return done(tsmAnswer(sent));
        runtime.session().release();
        auto answer = tsmAnswer(sent);
        answer["name"] = name;
        done(std::move(answer));
      });
    });
  });
  api.add("counter.tsmCollect", [&boot](const json::object&, Reply reply) {
    onSale(boot, reply, [](runtime::SaleRuntime& runtime, Answer done) {
      const auto* check = runtime.session().current();
      if (!check) return done(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
      if (runtime.tsm().mode() == fiscal::TsmMode::OFF) return done(refused("Yazarkasa bağlantısı kullanılmıyor."));
      runtime.tsm().collect(check->id, [&runtime, done](fiscal::TsmAnswer collected) {
        auto answer = tsmAnswer(collected);
        const auto* now = runtime.session().current();
        answer["check"] = now ? json::value(domain::checkToJson(*now)) : json::value(nullptr);
        done(std::move(answer));
      });
    });
  });
  api.add("counter.accountCharge", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      const auto accountId = textParam(params, "accountId").value_or("");
      if (accountId.empty()) return done(refused("Cari seçin."));
      accountCharge(runtime.hubSend(), accountId, integerParam(params, "amountMinor").value_or(0), done);
    });
  });
}

} // namespace

namespace {

json::object slipSent(int copies) {
  return {{"ok", true}, {"message", copies > 1 ? "Adisyon yazıcıya gönderildi (" + std::to_string(copies) + " kopya)" : "Adisyon yazıcıya gönderildi"}};
}

struct HubCopies {
  HubSend hub;
  std::string checkId;
  std::optional<std::string> printerId;
  int copies = 1;
  bool automatic = false;
  Answer done;
};

void printHubCopy(const std::shared_ptr<const HubCopies>& job, int copy) {
  if (copy > job->copies) return job->done(slipSent(job->copies));
  const sync::OrderSlipPrint slip{job->checkId, job->printerId, job->automatic && copy > 1 ? std::optional(true) : std::nullopt};
  sync::PrintingApi(HubCaller(job->hub)).print(slip, [job, copy](HubResult<Accepted> printed) {
    if (printed.ok()) return printHubCopy(job, copy + 1);
    const auto* refusal = printed.refusal();
    if (!refusal) return job->done(refused("Mağaza sunucusuna ulaşılamadı; adisyon yazdırılamadı."));
    if (refusal->error == "NO_PRINTER") return job->done(refused("Bu kasaya yazıcı seçilmemiş: Ayarlar → Yazıcı ya da panel → Yazıcılar ve fişler."));
    if (refusal->status == 404) return job->done(refused(std::string(printing::checkNotOnHubYet)));
    job->done(refused("Adisyon yazdırılamadı."));
  });
}

struct LocalCopies {
  printing::PrinterTarget target;
  printing::StorePrinting store;
  json::value data;
  std::string printerName;
  int copies = 1;
  Answer done;
};

void printLocalCopy(const std::shared_ptr<const LocalCopies>& job, int copy) {
  if (copy > job->copies) return job->done(slipSent(job->copies));
  printing::printTemplate(job->target, job->store, printing::SlipType::ORDER_SLIP, job->data, [job, copy](std::optional<std::string> error) {
    if (!error) return printLocalCopy(job, copy + 1);
    job->done(refused("Adisyon " + job->printerName + " yazıcısına gönderilemedi: " + *error));
  });
}

// The order slip of a check: on the counter's own printer when it has one, else through the hub
// once the outbox has gone up, so the hub prints the check as it is now.
void printOrderSlip(runtime::SaleRuntime& runtime, HostPort& host, KeyValueStore& store, const domain::Check& check, bool automatic, Answer done) {
  auto config = runtime.config() ? runtime.config()->get() : json::object{};
  const json::value printingConfig = config.contains("printing") ? config["printing"] : json::value(nullptr);
  const auto copiesOf = [&](std::string_view name) { return std::max<std::int64_t>(1, integerOf(printingConfig, name).value_or(1)); };
  const int copies = static_cast<int>(check.serviceType == ServiceType::DELIVERY ? copiesOf("deliveryCopies") : copiesOf("checkCopies"));

  const auto* local = memberOf(printingConfig, "local");
  auto printer = local ? printing::readPrinterSettings(*local) : std::nullopt;
  if (!printer) printer = runtime::localPrinter(runtime::readLocalSettings(store));
  if (printer) {
    const auto catalog = runtime.catalog();
    auto storePrinting = printing::readStorePrinting(catalog ? catalogJson(*catalog) : json::value(nullptr));
    json::value data = printing::buildReceiptData(check, printing::buildPrintContext(storePrinting), runtime.clock().now());
    auto target = printing::makePrinterTarget(*printer, std::make_shared<printing::HostPrinter>(host, printer->name));
    return printLocalCopy(std::make_shared<const LocalCopies>(LocalCopies{std::move(target), std::move(storePrinting), std::move(data), printer->name, copies, done}), 1);
  }
  auto job = std::make_shared<const HubCopies>(HubCopies{runtime.hubSend(), check.id, textAt(printingConfig, "printerId"), copies, automatic, done});
  if (auto* upload = runtime.upload()) return upload->kick([job] { printHubCopy(job, 1); });
  printHubCopy(job, 1);
}

} // namespace

void printSlipOnHub(const HubSend& hub, const std::string& checkId, const std::optional<std::string>& printerId, int copies, bool automatic,
                    Answer done) {
  printHubCopy(std::make_shared<const HubCopies>(HubCopies{hub, checkId, printerId, copies, automatic, std::move(done)}), 1);
}

void addCounterExtraMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  addTsmMethods(api, boot);
  api.add("counter.printCheck", [&boot, &host, &store](const json::object& params, Reply reply) {
    counter::withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto checkId = textParam(params, "checkId");
      const auto* current = runtime.session().current();
      const auto check = checkId ? runtime.lookupCheck(*checkId) : (current ? std::optional(*current) : std::nullopt);
      if (!check) return reply.result(refusedWithCode("NO_CHECK", "Açık adisyon yok."));
      const auto* automatic = params.if_contains("automatic");
      printOrderSlip(runtime, host, store, *check, automatic && automatic->is_bool() && automatic->get_bool(),
                     [reply](json::object answer) { reply.result(std::move(answer)); });
    });
  });
  api.add("counter.customers", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      const auto text = textParam(params, "text").value_or("");
      if (text.find_first_not_of(' ') == std::string::npos) return done({{"ok", true}, {"customers", json::array{}}, {"accounts", json::array{}}});
      const auto* accounts = params.if_contains("accounts");
      findCustomers(runtime.hubSend(), text, accounts && accounts->is_bool() && accounts->get_bool(), done);
    });
  });
  api.add("counter.saveCustomer", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      const auto* customer = params.if_contains("customer");
      if (!customer || !customer->is_object()) return done(refused("Müşteri bilgisi eksik."));
      saveCustomer(runtime.hubSend(), customer->get_object(), done);
    });
  });
  api.add("session.pickup", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      const auto customer = customerOf(params.if_contains("customer"));
      if (!customer) return done(refused("Müşteri seçin."));
      const auto due = pickupInstant(runtime.clock().now(), integerParam(params, "minutes"), textParam(params, "at"));
      if (!due) return done(refused("Geçerli bir saat girin (SS:DD)."));
      auto& session = runtime.session();
      session.release();
      session.openPickup(*customer, formatInstant(*due), [&session, done](domain::SessionResult result) {
        done(result.ok ? checkAnswer(session) : refusedWithCode(result.code, result.message));
      });
    });
  });
  api.add("session.account", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      const auto account = accountOf(params.if_contains("account"));
      if (!account) return done(refused("Cari seçin."));
      try {
        runtime.session().attachAccount(*account);
        done(checkAnswer(runtime.session()));
      } catch (const DomainError& error) {
        done(refusedWithCode(error.code(), error.what()));
      }
    });
  });
  api.add("counter.loyalty", [&boot](const json::object&, Reply reply) {
    onSale(boot, reply, [](runtime::SaleRuntime& runtime, Answer done) { loyaltyOf(runtime.session(), runtime.hubSend(), done); });
  });
  api.add("counter.redeemPoints", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      redeemPoints(runtime.session(), runtime.hubSend(), integerParam(params, "points").value_or(0), done);
    });
  });
  api.add("counter.redeemVoucher", [&boot](const json::object& params, Reply reply) {
    onSale(boot, reply, [&](runtime::SaleRuntime& runtime, Answer done) {
      redeemVoucher(runtime.session(), runtime.hubSend(), textParam(params, "code").value_or(""), done);
    });
  });
}

} // namespace kuvel::api
