/*
 * Registers the counter screen's extra methods: customer search and saving, pick-up and account
 * checks, loyalty points, vouchers, wireless-terminal payments and slip printing. Each method
 * finds the sale runtime, and hub reads go through CustomersApi or PrintingApi callbacks whose
 * results come back through a Then continuation; onSale wraps that continuation so a successful
 * outcome also kicks the upload of what changed. Points and voucher redemptions ask the hub first,
 * then re-read the session and refuse unless the same check is still current before changing it.
 * Printing uses the counter's own printer from the configuration or the local settings, else
 * prints through the hub after an upload kick, posting copies one at a time through a shared job
 * record that each callback passes on.
 */
#include "api/counter_extra_methods.h"
#include "api/upload_kick.h"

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
#include "domain/tax_number.h"
#include "runtime/boot.h"
#include "sync/hub_api_customers.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

using counter::checkNow;
using counter::noCheck;

const char* const kNoHubForVoucher = "Hub'a ulaşılamıyor; çek şimdi kontrol edilemiyor";
const char* const kNoHubForCustomers = "Hub'a ulaşılamadı; müşteriler okunamadı.";
const char* const kNoHubForSaving = "Hub'a ulaşılamadı; müşteri kaydedilemedi.";
const char* const kNoAccounts = "Cariler okunamadı (internet bağlantısı gerekir).";

// Keeps only the digits, so "0 (532) 111-22-33" gives "05321112233"; the cast to unsigned char
// keeps isdigit defined for bytes above 127, as in multi-byte text.
std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

// Returns the current check by value, so an answer holds no pointer into the session; nullopt when
// the session has none.
Nullable<domain::Check> currentOf(const domain::CashierSession& session) {
  const auto* check = session.current();
  if (!check) return std::nullopt;
  return *check;
}

// The message of a hub refusal (its body's, else the caller's own text), else `otherwise`.
template <class T> std::string refusalText(const HubResult<T>& result, const std::string& otherwise) {
  // A failure that carries no refusal body, or a refusal with an empty message, falls back to
  // `otherwise`.
  const auto* refusal = result.refusal();
  return refusal && !refusal->message.empty() ? refusal->message : otherwise;
}

// These make HubCaller's failure text; the int they are given is not read, so every code gets the
// same message.
std::string voucherNotFound(int) { return "Çek bulunamadı"; }
std::string notSaved(int) { return "Kaydedilemedi"; }

// A missing customer object, a missing or non-string phone and an empty phone all give nullopt,
// which readBalance treats as no customer.
std::optional<std::string> phoneOf(const domain::Check& check) {
  const auto* phone = check.customer ? check.customer->if_contains("phone") : nullptr;
  if (!phone || !phone->is_string() || phone->get_string().empty()) return std::nullopt;
  return std::string(phone->get_string());
}

// Unlike phoneOf, an empty string id still counts as present.
std::optional<std::string> customerIdOf(const domain::Check& check) {
  const auto* id = check.customer ? check.customer->if_contains("customerId") : nullptr;
  if (!id || !id->is_string()) return std::nullopt;
  return std::string(id->get_string());
}

// A missing or non-number loyaltyPoints reads as 0 points.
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

// Without an id or a phone it answers at once, with neither balance nor failure, and never asks
// the hub. Otherwise it lists the hub's customers by phone and keeps the points of the record
// whose id matches; with no match the balance stays 0. Example: the hub holds 120 points and this
// check redeemed 50, giving 70; had it redeemed 150, the result is clamped to 0.
void readBalance(const domain::Check& check, const HubSend& hub, BalanceDone done) {
  const auto id = customerIdOf(check);
  const auto phone = phoneOf(check);
  if (!id || !phone) return done(std::nullopt, std::nullopt);
  // check.customer is set here, since customerIdOf only returns a value when it is.
  const auto* name = check.customer->if_contains("name");
  Balance balance{*id, name && name->is_string() ? std::string(name->get_string()) : std::string(), 0};
  const double redeemed = check.loyalty ? static_cast<double>(check.loyalty->redeemed) : 0.0;
  // balance is captured by value and the lambda is mutable, so the callback fills in the points on
  // its own copy before answering.
  sync::CustomersApi(HubCaller(hub)).byPhone(*phone, [balance, redeemed, done](HubResult<json::array> found) mutable {
    if (!found.ok()) return done(std::nullopt, refusalText(found, kNoHubForCustomers));
    for (const auto& customer : *found.value())
      if (textAt(customer, "id") == balance.customerId) balance.points = std::max(0.0, pointsOf(customer) - redeemed);
    done(balance, std::nullopt);
  });
}

// Boost.JSON's to_number throws rather than rounding when the number cannot be held exactly as
// int64, as with 12.5.
std::optional<std::int64_t> integerOf(const json::value& record, std::string_view name) {
  const auto* value = memberOf(record, name);
  if (!value || !value->is_number()) return std::nullopt;
  return value->to_number<std::int64_t>();
}

// The braced values follow domain::Voucher's member order. A missing id, code or status becomes an
// empty string, while missing dates and amounts stay empty optionals.
domain::Voucher voucherOf(const json::object& record) {
  return {textAt(record, "id").value_or(""), textAt(record, "code").value_or(""), textAt(record, "status").value_or(""),
          textAt(record, "validFrom"),        textAt(record, "validTo"),           integerOf(record, "minSpendMinor"),
          integerOf(record, "amountMinor"),   integerOf(record, "percentBp")};
}

// An account as the hub lists them (its other members pass unread).
struct AccountRecord {
  std::string id;
  std::string title;
  // phone and billing are optional and are passed unchanged to attachAccount.
  std::optional<std::string> phone;
  std::optional<boost::json::object> billing;
};
KUVEL_RECORD(AccountRecord, (id, title, phone, billing))

// The session action `act` on the counter's runtime, its answer sent as it comes; what it did goes
// up to the hub at once.
template <class T, class F> void onSale(runtime::Boot& boot, const Answer<Outcome<T>>& answer, F&& act) {
  // act gets a Then that always answers the screen, and on a successful outcome first kicks the
  // upload. runtime is captured by reference, so a continuation that runs later uses the same
  // runtime that withRuntime found.
  counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    act(runtime, Then<T>([answer, &runtime](Outcome<T> done) {
          if (done.ok()) kickUpload(runtime);
          answer(done);
        }));
  });
}

struct SearchText {
  std::string text; // 10 or more digits: by phone, else by name
  // Absent means no account search (value_or(false) in counter.customers).
  std::optional<bool> accounts;
};
BOOST_DESCRIBE_STRUCT(SearchText, (), (text, accounts))

struct CustomerToSave {
  boost::json::object customer; // the hub's record
};
BOOST_DESCRIBE_STRUCT(CustomerToSave, (), (customer))

struct PickupAsked {
  CustomerRecord customer;
  std::optional<std::int64_t> minutes; // from now
  std::optional<std::string> at;       // "HH:MM" today, tomorrow when more than 5 minutes past
};
BOOST_DESCRIBE_STRUCT(PickupAsked, (), (customer, minutes, at))

struct AccountChosen {
  AccountRecord account;
};
BOOST_DESCRIBE_STRUCT(AccountChosen, (), (account))

struct PointsAsked {
  // Points asked for redemption; the session checks them against the hub's balance.
  std::int64_t points = 0;
};
BOOST_DESCRIBE_STRUCT(PointsAsked, (), (points))

struct VoucherCode {
  std::string code;
};
BOOST_DESCRIBE_STRUCT(VoucherCode, (), (code))

struct ChargeAsked {
  std::string accountId;
  // The amount to charge, in minor units of the currency, compared against the account's risk
  // limit.
  std::int64_t amountMinor = 0;
};
BOOST_DESCRIBE_STRUCT(ChargeAsked, (), (accountId, amountMinor))

struct PrintAsked {
  std::optional<std::string> checkId; // the current check when absent
  std::optional<bool> automatic;      // the print after a closing payment
};
BOOST_DESCRIBE_STRUCT(PrintAsked, (), (checkId, automatic))

struct CheckAsked {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckAsked, (), (checkId))

struct MealCardFirm {
  std::string code;
  std::string name;
};
KUVEL_RECORD(MealCardFirm, (code, name))

struct PaymentOptions {
  std::vector<MealCardFirm> mealCardFirms; // the payment.acquirers meal-card firms with codes
  bool cardsAccepted = false;               // a card can be taken here (a register or terminal is set up)
  // The runtime's wireless-terminal mode; OFF makes every terminal action refuse.
  fiscal::TsmMode tsmMode{};
  bool onDevice = false; // the current check waits on a wireless terminal
};
KUVEL_RECORD(PaymentOptions, (mealCardFirms, cardsAccepted, tsmMode, onDevice))

// The wireless-terminal strip's answer: what the link said, and after a collection the check.
struct TsmReply {
  bool ok = false;
  std::string message;
  // Set only for a refusal made by tsmRefused; a terminal's answer leaves it empty.
  std::optional<std::string> code;
  bool closed = false;
  std::optional<boost::json::value> data; // the terminals that did not get it
  // Filled in only after a successful send, from the name taken before the check was released.
  std::optional<std::string> name;
  // Set only by a collect, to the session's current check as it stands afterwards.
  std::optional<Nullable<domain::Check>> check;
};
KUVEL_RECORD(TsmReply, (ok, message, code, closed, data, name, check))

} // namespace

// `minutes` wins whenever it is given, even alongside `at`, and must lie between 0 and 1440. With
// `at`, the time is placed on the store's local day: at 14:00, "13:50" is 10 minutes past and
// moves to 13:50 tomorrow, while "13:57" is 3 minutes past and stays today. Tomorrow is asked of
// fromLocal as day + 1, such as 32, so rolling into the next month is up to fromLocal.
std::optional<TimePoint> pickupInstant(TimePoint now, std::optional<std::int64_t> minutes, const std::optional<std::string>& at) {
  if (minutes) {
    if (*minutes < 0 || *minutes > 24 * 60) return std::nullopt;
    return now + std::chrono::minutes(*minutes);
  }
  // Nothing when `at` is absent or parseClockTime cannot read it, and also when the local date
  // cannot be worked out.
  const auto minuteOfDay = at ? parseClockTime(*at) : std::nullopt;
  const auto today = toLocal(now, storeTimeZone);
  if (!minuteOfDay || !today) return std::nullopt;
  auto due = fromLocal(today->year, today->month, today->day, *minuteOfDay, storeTimeZone);
  if (due && *due < now - std::chrono::minutes(5)) due = fromLocal(today->year, today->month, today->day + 1, *minuteOfDay, storeTimeZone);
  return due;
}

// The account search, when asked for, runs first, and its failure only fills accountsMessage with
// an empty list. A failed customer search refuses the whole answer. A text with 10 or more digits
// searches by those digits alone, so "0532 111 22 33" asks byPhone for "05321112233", while "Ali
// 12" searches by name. The account search always gets the full text.
void findCustomers(const HubSend& hub, const std::string& text, bool withAccounts, Then<CustomersFound> done) {
  sync::CustomersApi customers{HubCaller(hub)};
  const std::string digits = digitsOf(text);
  auto listCustomers = [customers, text, digits, done](json::array accounts, std::optional<std::string> accountsFailure) mutable {
    auto answer = [accounts, accountsFailure, done](HubResult<json::array> found) {
      if (!found.ok()) return done(refusal(refusalText(found, kNoHubForCustomers)));
      json::array shown;
      for (const auto& customer : *found.value()) {
        const auto id = textAt(customer, "id");
        // A customer that shares its id with an account's customerId is dropped from `customers`.
        // A customer with no id never matches, so it is always shown.
        const bool isAccount = std::any_of(accounts.begin(), accounts.end(), [&](const json::value& a) { return id && textAt(a, "customerId") == id; });
        if (!isAccount) shown.push_back(customer);
      }
      done(CustomersFound{std::move(shown), accounts, accountsFailure});
    };
    if (digits.size() >= 10) customers.byPhone(digits, answer);
    else customers.search(text, answer);
  };
  // Without accounts the customer search runs at once, with an empty list that filters nothing
  // out.
  if (!withAccounts) return listCustomers({}, std::nullopt);
  customers.accounts(text, [listCustomers](HubResult<json::array> found) mutable {
    if (found.ok()) listCustomers(*found.value(), std::nullopt);
    else listCustomers({}, std::string(kNoAccounts));
  });
}

void saveCustomer(const HubSend& hub, const json::object& customer, Then<SavedCustomer> done) {
  // An invoice to a number that cannot exist would be refused by the tax office later.
  if (const auto* billing = customer.if_contains("billing"); billing && billing->is_object()) {
    const auto fault = domain::billingNumberFault(textAt(*billing, "kind").value_or(""), textAt(*billing, "taxNumber").value_or(""));
    if (fault) return done(refusal(*fault));
  }
  // notSaved gives the fallback text, so a hub failure without a message of its own answers with
  // it.
  sync::CustomersApi(HubCaller(hub, notSaved)).save(customer, [done](HubResult<json::object> saved) {
    if (saved.ok()) return done(SavedCustomer{*saved.value()});
    done(refusal(refusalText(saved, kNoHubForSaving)));
  });
}

// The point value is read before the hub call, and the current check is read again once the hub
// answers. If the session has no check by then, nothing may be redeemed. A check with no customer
// or phone answers LoyaltyBalance{} with known false. The points are truncated before they are
// valued, so 70.6 points are valued as 70.
void loyaltyOf(domain::CashierSession& session, const HubSend& hub, Then<LoyaltyBalance> done) {
  const auto* check = session.current();
  if (!check) return done(noCheck());
  const std::int64_t value = session.pointValueMinor();
  readBalance(*check, hub, [&session, value, done](std::optional<Balance> balance, std::optional<std::string> failure) {
    if (failure) return done(refusal(*failure));
    if (!balance) return done(LoyaltyBalance{});
    const auto* now = session.current();
    // maxRedeemablePoints weighs the balance against the amount due now, so the cap follows any
    // change to the check made while the hub was answering.
    const std::int64_t most = now ? domain::maxRedeemablePoints(balance->points, now->totals.dueMinor, value) : 0;
    done(LoyaltyBalance{true, balance->name, balance->points, domain::pointsValueMinor(static_cast<std::int64_t>(balance->points), value), most,
                        domain::pointsValueMinor(most, value)});
  });
}

// The check's id is kept before the hub call. If another check is current when the balance
// arrives, it refuses with noCheck instead of discounting a different check. The hub's balance
// (already less this check's redemptions) is the ceiling given to session.redeemPoints. The
// discount is the drop in the amount due, so 4500 falling to 4000 answers 500.
void redeemPoints(domain::CashierSession& session, const HubSend& hub, std::int64_t points, Then<Redeemed> done) {
  const auto* check = session.current();
  if (!check) return done(noCheck());
  const std::string checkId = check->id;
  readBalance(*check, hub, [&session, points, checkId, done](std::optional<Balance> balance, std::optional<std::string> failure) {
    if (failure) return done(refusal(*failure));
    const auto* now = session.current();
    if (!now || now->id != checkId) return done(noCheck());
    if (!balance) return done(refusalWithCode("NO_CUSTOMER", "puan için önce müşteri seçin"));
    try {
      const std::int64_t before = now->totals.dueMinor;
      session.redeemPoints(points, balance->points);
      done(Redeemed{currentOf(session), before - session.current()->totals.dueMinor});
    } catch (const DomainError& error) {
      done(refusalWithCode(error.code(), error.what()));
    }
  });
}

// This follows the pattern of redeemPoints: the code is looked up on the hub, the same check must
// still be current, and the drop in the amount due is the discount. voucherNotFound supplies the
// text for a hub failure that carries none.
void redeemVoucher(domain::CashierSession& session, const HubSend& hub, const std::string& code, Then<Redeemed> done) {
  const auto* check = session.current();
  if (!check) return done(noCheck());
  const std::string checkId = check->id;
  sync::CustomersApi(HubCaller(hub, voucherNotFound)).voucher(code, [&session, checkId, done](HubResult<json::object> found) {
    if (!found.ok()) return done(refusal(refusalText(found, kNoHubForVoucher)));
    const auto* now = session.current();
    if (!now || now->id != checkId) return done(noCheck());
    try {
      const std::int64_t before = now->totals.dueMinor;
      session.redeemVoucher(voucherOf(*found.value()));
      done(Redeemed{currentOf(session), before - session.current()->totals.dueMinor});
    } catch (const DomainError& error) {
      done(refusalWithCode(error.code(), error.what()));
    }
  });
}

// No limit, or an action that is "NONE" or empty, always passes. Otherwise the excess is balance +
// amount − limit, added in 128 bits so the sum cannot overflow before checkSafe narrows it back.
// Example: balance 8000, charge 3000, limit 10000, action "BLOCK" gives {"BLOCK", 1000}, while a
// balance of 5000 gives −2000 and passes. The action text is returned as the hub stored it.
AccountRisk accountRisk(std::int64_t balanceMinor, std::optional<std::int64_t> riskLimitMinor, const std::string& riskAction,
                        std::int64_t amountMinor) {
  if (!riskLimitMinor || riskAction == "NONE" || riskAction.empty()) return {"PASS", 0};
  const std::int64_t over = checkSafe(Int128(balanceMinor) + amountMinor - *riskLimitMinor);
  if (over <= 0) return {"PASS", 0};
  return {riskAction, over};
}

void accountCharge(const HubSend& hub, const std::string& accountId, std::int64_t amountMinor, Then<AccountCharge> done) {
  // A missing balanceMinor counts as 0, a missing riskLimitMinor or riskAction makes the charge
  // pass, and the whole account record goes back with the risk.
  sync::CustomersApi(HubCaller(hub)).account(accountId, [amountMinor, done](HubResult<json::object> found) {
    if (!found.ok()) return done(refusal(refusalText(found, "Cari okunamadı (internet bağlantısı gerekir).")));
    const auto& account = *found.value();
    const auto risk = accountRisk(integerOf(account, "balanceMinor").value_or(0), integerOf(account, "riskLimitMinor"),
                                  textAt(account, "riskAction").value_or("NONE"), amountMinor);
    done(AccountCharge{account, risk.action, risk.overMinor});
  });
}

namespace {

// The meal-card firms of the payment.acquirers setting that have codes.
std::vector<MealCardFirm> mealCardFirms(const Catalog* catalog) {
  std::vector<MealCardFirm> firms;
  // A null catalog passes a null settings pointer. A setting that is not an array yields no firms.
  const auto acquirers = settingValue(catalog ? &catalog->settings : nullptr, "payment.acquirers");
  if (!acquirers.is_array()) return firms;
  for (const auto& acquirer : acquirers.get_array()) {
    const auto code = textAt(acquirer, "code");
    // Only MEAL_CARD entries with a non-empty code are kept; a missing name falls back to the
    // code.
    if (textAt(acquirer, "kind") == "MEAL_CARD" && code && !code->empty())
      firms.push_back({*code, textAt(acquirer, "name").value_or(*code)});
  }
  return firms;
}

// Null data is left unset, so the reply carries no data member for it.
TsmReply tsmAnswer(const fiscal::TsmAnswer& answer) {
  TsmReply reply{answer.ok, answer.message};
  reply.closed = answer.closed;
  if (!answer.data.is_null()) reply.data = answer.data;
  return reply;
}

// A refusal keeps its code, while closed stays false and no check is attached.
TsmReply tsmRefused(const Refusal& refused) {
  TsmReply reply{false, refused.message};
  reply.code = refused.code;
  return reply;
}

// A wireless-terminal action on the current check, when the counter uses the terminals.
template <class F> void onTsm(runtime::Boot& boot, const Answer<TsmReply>& answer, F&& act) {
  // The checks run in order: no runtime, no current check, then terminals switched off. Each
  // refuses through tsmRefused, so the strip always gets a TsmReply and never an Outcome.
  auto* runtime = boot.saleRuntime();
  if (!runtime) return answer(tsmRefused(refusal(counter::kNotConfigured)));
  const auto* check = runtime->session().current();
  if (!check) return answer(tsmRefused(noCheck()));
  if (runtime->tsm().mode() == fiscal::TsmMode::OFF) return answer(tsmRefused(refusal("Yazarkasa bağlantısı kullanılmıyor.")));
  act(*runtime, *check);
}

// The payment view's fiscal-register strip: the wireless terminals' mode and whether the current
// check waits on one.
void addTsmMethods(ScreenApi& api, runtime::Boot& boot) {
  // onDevice is false when there is no current check; the meal-card firms come from the runtime's
  // current catalog.
  api.method<Empty, Outcome<PaymentOptions>>("counter.paymentOptions", [&boot](const Empty&, Answer<Outcome<PaymentOptions>> answer) {
    counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      const auto catalog = runtime.catalog();
      answer(PaymentOptions{mealCardFirms(catalog.get()), runtime.takesCards(), runtime.tsm().mode(),
                            check != nullptr && runtime.tsm().isOnDevice(check->id)});
    });
  });
  api.method<Empty, TsmReply>("counter.tsmSend", [&boot](const Empty&, Answer<TsmReply> answer) {
    onTsm(boot, answer, [&](runtime::SaleRuntime& runtime, const domain::Check& check) {
      // The name is taken from the check before sending and captured by value, so the reply never
      // reads the check again after the session lets it go.
      const std::string name = runtime.tsm().nameOf(check);
      runtime.tsm().send(check.id, [&runtime, name, answer](fiscal::TsmAnswer sent) {
        if (!sent.ok) return answer(tsmAnswer(sent));
        // Only after the terminal accepts does the session release the check and kick the upload.
        // A failed send leaves the check current.
        runtime.session().release();
        kickUpload(runtime);
        auto reply = tsmAnswer(sent);
        reply.name = name;
        answer(reply);
      });
    });
  });
  api.method<Empty, TsmReply>("counter.tsmCollect", [&boot](const Empty&, Answer<TsmReply> answer) {
    onTsm(boot, answer, [&](runtime::SaleRuntime& runtime, const domain::Check& check) {
      // The reply carries the session's current check whether or not the collect succeeded. The
      // upload is kicked only on success.
      runtime.tsm().collect(check.id, [&runtime, answer](fiscal::TsmAnswer collected) {
        auto reply = tsmAnswer(collected);
        reply.check = currentOf(runtime.session());
        if (reply.ok) kickUpload(runtime);
        answer(reply);
      });
    });
  });
  api.method<ChargeAsked, Outcome<AccountCharge>>("counter.accountCharge", [&boot](const ChargeAsked& asked, Answer<Outcome<AccountCharge>> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<AccountCharge> done) {
      // An empty account id refuses before the hub is asked. A successful check also kicks the
      // upload, through onSale.
      if (asked.accountId.empty()) return done(refusal("Cari seçin."));
      accountCharge(runtime.hubSend(), asked.accountId, asked.amountMinor, done);
    });
  });
}

} // namespace

namespace {

Printed slipSent(int copies) {
  // Example: 3 copies adds " (3 kopya)"; a single copy gets the plain text.
  return {copies > 1 ? "Adisyon yazıcıya gönderildi (" + std::to_string(copies) + " kopya)" : "Adisyon yazıcıya gönderildi"};
}

// One hub print job, shared immutably down its chain of callbacks; copies are counted from 1.
struct HubCopies {
  HubSend hub;
  std::string checkId;
  std::optional<std::string> printerId;
  int copies = 1;
  bool automatic = false;
  Then<Printed> done;
};

// Copies are posted one after the other, each only after the last was accepted: with 3 copies it
// posts 1, 2 and 3, then answers. Copies of 0 or less answer at once without posting. Only the
// copies after the first of an automatic print send the flag; the others send nullopt.
void printHubCopy(const std::shared_ptr<const HubCopies>& job, int copy) {
  if (copy > job->copies) return job->done(slipSent(job->copies));
  const sync::OrderSlipPrint slip{job->checkId, job->printerId, job->automatic && copy > 1 ? std::optional(true) : std::nullopt};
  sync::PrintingApi(HubCaller(job->hub)).print(slip, [job, copy](HubResult<Accepted> printed) {
    if (printed.ok()) return printHubCopy(job, copy + 1);
    // The first failure stops the remaining copies. No refusal body means the hub could not be
    // reached, NO_PRINTER means this counter has no hub printer, and 404 means the check has not
    // reached the hub yet. Anything else gets the generic text.
    const auto* refusal = printed.refusal();
    if (!refusal) return job->done(api::refusal("Mağaza sunucusuna ulaşılamadı; adisyon yazdırılamadı."));
    if (refusal->error == "NO_PRINTER") return job->done(api::refusal("Bu kasaya yazıcı seçilmemiş: Ayarlar → Yazıcı ya da panel → Yazıcılar ve fişler."));
    if (refusal->status == 404) return job->done(api::refusal(std::string(printing::checkNotOnHubYet)));
    job->done(api::refusal("Adisyon yazdırılamadı."));
  });
}

struct LocalCopies {
  printing::PrinterTarget target;
  printing::StorePrinting store;
  json::value data;
  std::string printerName;
  int copies = 1;
  Then<Printed> done;
};

// Every copy renders the same prepared data; the first error stops the rest and names the printer.
void printLocalCopy(const std::shared_ptr<const LocalCopies>& job, int copy) {
  if (copy > job->copies) return job->done(slipSent(job->copies));
  printing::printTemplate(job->target, job->store, printing::SlipType::ORDER_SLIP, job->data, [job, copy](std::optional<std::string> error) {
    if (!error) return printLocalCopy(job, copy + 1);
    job->done(refusal("Adisyon " + job->printerName + " yazıcısına gönderilemedi: " + *error));
  });
}

// The vouchers a closing issued, one slip each on the counter's own printer; nothing to print
// without one. A failed print names the codes so the cashier can tell them to the guest.
struct VoucherSlips {
  printing::PrinterTarget target;
  printing::StorePrinting store;
  printing::PrintContext context;
  std::vector<domain::IssuedVoucher> vouchers;
  Then<Printed> done;
};

// The slips print one at a time, from index 0. On a failure the message lists every issued code,
// including those already printed.
void printVoucherSlip(const std::shared_ptr<const VoucherSlips>& job, std::size_t next) {
  if (next == job->vouchers.size()) return job->done(Printed{"Hediye çeki yazıcıya gönderildi"});
  const auto& voucher = job->vouchers[next];
  const printing::VoucherForSlip slip{voucher.code, voucher.amountMinor, voucher.percentBp, std::nullopt, voucher.validTo};
  printing::printTemplate(job->target, job->store, printing::SlipType::VOUCHER_SLIP, printing::buildVoucherData(slip, job->context),
                          [job, next](std::optional<std::string> error) {
                            if (!error) return printVoucherSlip(job, next + 1);
                            std::string codes;
                            for (const auto& v : job->vouchers) codes += (codes.empty() ? "" : ", ") + v.code;
                            job->done(refusal("Hediye çeki basılamadı; kodu müşteriye söyleyin: " + codes));
                          });
}

// The printer is the configuration's printing.local when it can be read, else the one in the
// device's local settings. The slip's time is the check's closedAt, else the clock's now.
void printVouchers(runtime::SaleRuntime& runtime, HostPort& host, KeyValueStore& store, const domain::Check& check, Then<Printed> done) {
  if (!check.vouchersIssued || check.vouchersIssued->empty()) return done(Printed{"Basılacak hediye çeki yok"});
  auto config = runtime.config() ? runtime.config()->get() : json::object{};
  // contains guards config["printing"], which on a json::object would otherwise add a null member
  // to this copy.
  const json::value printingConfig = config.contains("printing") ? config["printing"] : json::value(nullptr);
  const auto* local = memberOf(printingConfig, "local");
  auto printer = local ? printing::readPrinterSettings(*local) : std::nullopt;
  if (!printer) printer = runtime::localPrinter(runtime::readLocalSettings(store));
  if (!printer) return done(Printed{"Bu kasada yazıcı yok; hediye çeki basılmadı"});
  const auto catalog = runtime.catalog();
  auto storePrinting = printing::readStorePrinting(catalog ? catalogJson(*catalog) : json::value(nullptr));
  auto context = printing::buildPrintContext(storePrinting);
  context.displayNumber = check.displayNumber;
  context.at = check.closedAt.value_or(formatInstant(runtime.clock().now()));
  auto target = printing::makePrinterTarget(*printer, std::make_shared<printing::HostPrinter>(host, printer->name));
  printVoucherSlip(std::make_shared<const VoucherSlips>(VoucherSlips{std::move(target), std::move(storePrinting), std::move(context), *check.vouchersIssued, done}), 0);
}

// The order slip of a check: on the counter's own printer when it has one, else through the hub
// once the outbox has gone up, so the hub prints the check as it is now.
void printOrderSlip(runtime::SaleRuntime& runtime, HostPort& host, KeyValueStore& store, const domain::Check& check, bool automatic, Then<Printed> done) {
  auto config = runtime.config() ? runtime.config()->get() : json::object{};
  const json::value printingConfig = config.contains("printing") ? config["printing"] : json::value(nullptr);
  // A missing, zero or negative count becomes 1, so deliveryCopies 0 still prints once.
  const auto copiesOf = [&](std::string_view name) { return std::max<std::int64_t>(1, integerOf(printingConfig, name).value_or(1)); };
  const int copies = static_cast<int>(check.serviceType == ServiceType::DELIVERY ? copiesOf("deliveryCopies") : copiesOf("checkCopies"));

  const auto* local = memberOf(printingConfig, "local");
  auto printer = local ? printing::readPrinterSettings(*local) : std::nullopt;
  if (!printer) printer = runtime::localPrinter(runtime::readLocalSettings(store));
  // With a local printer the receipt data is built once from the check as passed in, and the
  // copies go out from copy 1.
  if (printer) {
    const auto catalog = runtime.catalog();
    auto storePrinting = printing::readStorePrinting(catalog ? catalogJson(*catalog) : json::value(nullptr));
    json::value data = printing::buildReceiptData(check, printing::buildPrintContext(storePrinting), runtime.clock().now());
    auto target = printing::makePrinterTarget(*printer, std::make_shared<printing::HostPrinter>(host, printer->name));
    return printLocalCopy(std::make_shared<const LocalCopies>(LocalCopies{std::move(target), std::move(storePrinting), std::move(data), printer->name, copies, done}), 1);
  }
  auto job = std::make_shared<const HubCopies>(HubCopies{runtime.hubSend(), check.id, textAt(printingConfig, "printerId"), copies, automatic, done});
  // With an upload in place, the hub print waits for the upload kick's callback, so the hub prints
  // the check with what the counter has just changed. Without one it prints at once.
  if (auto* upload = runtime.upload()) return upload->kick([job] { printHubCopy(job, 1); });
  printHubCopy(job, 1);
}

} // namespace

void printSlipOnHub(const HubSend& hub, const std::string& checkId, const std::optional<std::string>& printerId, int copies, bool automatic,
                    Then<Printed> done) {
  // The public entry point for hub printing; it starts the copy chain at 1.
  printHubCopy(std::make_shared<const HubCopies>(HubCopies{hub, checkId, printerId, copies, automatic, std::move(done)}), 1);
}

void addCounterExtraMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  addTsmMethods(api, boot);
  api.method<PrintAsked, Outcome<Printed>>("counter.printCheck", [&boot, &host, &store](const PrintAsked& asked, Answer<Outcome<Printed>> answer) {
    counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* current = runtime.session().current();
      // A given checkId is looked up even when it is not current. Without one, the current check
      // is printed, and with neither the answer is noCheck.
      const auto check = asked.checkId ? runtime.lookupCheck(*asked.checkId) : (current ? std::optional(*current) : std::nullopt);
      if (!check) return answer(noCheck());
      printOrderSlip(runtime, host, store, *check, asked.automatic.value_or(false), [answer](Outcome<Printed> printed) { answer(printed); });
    });
  });
  api.method<CheckAsked, Outcome<Printed>>("counter.printVouchers", [&boot, &host, &store](const CheckAsked& asked, Answer<Outcome<Printed>> answer) {
    counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Vouchers are printed only for a check found by id; the current check is never assumed.
      const auto check = runtime.lookupCheck(asked.checkId);
      if (!check) return answer(noCheck());
      printVouchers(runtime, host, store, *check, [answer](Outcome<Printed> printed) { answer(printed); });
    });
  });
  api.method<SearchText, Outcome<CustomersFound>>("counter.customers", [&boot](const SearchText& asked, Answer<Outcome<CustomersFound>> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<CustomersFound> done) {
      // Empty or all-space text answers an empty result without asking the hub; other whitespace
      // such as a tab counts as text.
      if (asked.text.find_first_not_of(' ') == std::string::npos) return done(CustomersFound{});
      findCustomers(runtime.hubSend(), asked.text, asked.accounts.value_or(false), done);
    });
  });
  api.method<CustomerToSave, Outcome<SavedCustomer>>("counter.saveCustomer", [&boot](const CustomerToSave& asked, Answer<Outcome<SavedCustomer>> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<SavedCustomer> done) { saveCustomer(runtime.hubSend(), asked.customer, done); });
  });
  api.method<PickupAsked, CheckOutcome>("session.pickup", [&boot](const PickupAsked& asked, Answer<CheckOutcome> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<CheckAnswer> done) {
      const auto customer = customerOf(asked.customer);
      if (!customer) return done(refusal("Müşteri seçin."));
      // The clock's now is the base both for `minutes` and for choosing today or tomorrow.
      const auto due = pickupInstant(runtime.clock().now(), asked.minutes, asked.at);
      if (!due) return done(refusal("Geçerli bir saat girin (SS:DD)."));
      auto& session = runtime.session();
      // The current check is released before the pick-up check opens, and the answer carries the
      // new current check.
      session.release();
      session.openPickup(*customer, formatInstant(*due), [&session, done](domain::SessionResult result) {
        if (!result.ok) return done(refusalWithCode(result.code, result.message));
        done(CheckAnswer{currentOf(session)});
      });
    });
  });
  api.method<AccountChosen, CheckOutcome>("session.account", [&boot](const AccountChosen& asked, Answer<CheckOutcome> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<CheckAnswer> done) {
      const auto& chosen = asked.account;
      // Both id and title are needed; a missing phone or billing is allowed.
      if (chosen.id.empty() || chosen.title.empty()) return done(refusal("Cari seçin."));
      try {
        // attachAccount's DomainError comes back as a coded refusal, and the check is answered
        // only when it succeeds.
        runtime.session().attachAccount({chosen.id, chosen.title, chosen.phone, chosen.billing});
        done(CheckAnswer{currentOf(runtime.session())});
      } catch (const DomainError& error) {
        done(refusalWithCode(error.code(), error.what()));
      }
    });
  });
  api.method<Empty, Outcome<LoyaltyBalance>>("counter.loyalty", [&boot](const Empty&, Answer<Outcome<LoyaltyBalance>> answer) {
    // Reading the balance changes nothing in the session, but a success still kicks the upload
    // through onSale.
    onSale(boot, answer, [](runtime::SaleRuntime& runtime, Then<LoyaltyBalance> done) { loyaltyOf(runtime.session(), runtime.hubSend(), done); });
  });
  api.method<PointsAsked, Outcome<Redeemed>>("counter.redeemPoints", [&boot](const PointsAsked& asked, Answer<Outcome<Redeemed>> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<Redeemed> done) { redeemPoints(runtime.session(), runtime.hubSend(), asked.points, done); });
  });
  api.method<VoucherCode, Outcome<Redeemed>>("counter.redeemVoucher", [&boot](const VoucherCode& asked, Answer<Outcome<Redeemed>> answer) {
    onSale(boot, answer, [&](runtime::SaleRuntime& runtime, Then<Redeemed> done) { redeemVoucher(runtime.session(), runtime.hubSend(), asked.code, done); });
  });
}

} // namespace kuvel::api
