/*
 * Registers the counter's method groups and turns the sale runtime's events into pushes on screen
 * topics, and holds the helpers those method files share. Untyped methods reply with plain JSON
 * objects built by `refused`, `refusedWithCode` and `withCheck`. Typed methods answer
 * `CheckAnswer` or a `Refusal`. Both kinds of `act` run an action, then read the session's current
 * check, so the reply shows the state after the action; a `DomainError` becomes a refusal carrying
 * its code. `guard` hands the staff guard's result on as a `Guarded` variant. `logStaffAction`
 * records who acted and who approved.
 */
#include "api/counter_methods.h"
#include "api/shared_records.h"

#include "domain/check_json.h"

namespace json = boost::json;

namespace kuvel::api {
namespace {

struct ChecksChanged {
  std::vector<std::string> checkIds;
};
BOOST_DESCRIBE_STRUCT(ChecksChanged, (), (checkIds))

struct SoldOutChanged {
  boost::json::array soldOut;
};
BOOST_DESCRIBE_STRUCT(SoldOutChanged, (), (soldOut))

struct IncomingCall {
  std::string phone;
  // Kept as a raw JSON value, so whatever form the unit gives passes through unchanged.
  std::optional<boost::json::value> line; // the caller-ID unit's line, as it names it
  std::string receivedAt;
  std::int64_t seq = 0;
};
KUVEL_RECORD(IncomingCall, (phone, line, receivedAt, seq))

struct IncomingCalls {
  std::vector<IncomingCall> calls;
};
BOOST_DESCRIBE_STRUCT(IncomingCalls, (), (calls))

// Notices of the wireless-terminal strip: a booking, a failure, a check paid twice.
struct TsmResults {
  std::vector<Done> results;
};
BOOST_DESCRIBE_STRUCT(TsmResults, (), (results))

} // namespace

namespace counter {

json::object refused(std::string message) { return {{"ok", false}, {"message", std::move(message)}}; }

json::object refusedWithCode(std::string code, std::string message) {
  return {{"ok", false}, {"code", std::move(code)}, {"message", std::move(message)}};
}

void withRuntime(runtime::Boot& boot, const Reply& reply, const std::function<void(runtime::SaleRuntime&)>& method) {
  auto* runtime = boot.saleRuntime();
  // Without a sale runtime the method is never called, and the reply is an `ok: false` object.
  if (!runtime) return reply.result(refused("Kasa yapılandırılmamış"));
  method(*runtime);
}

std::optional<std::string> textParam(const json::object& params, std::string_view name) {
  const auto* value = params.if_contains(name);
  // A missing key and a value of another JSON kind both give nullopt, so a number sent where text
  // is expected reads as absent.
  return value && value->is_string() ? std::optional<std::string>(std::string(value->get_string())) : std::nullopt;
}

std::optional<std::int64_t> integerParam(const json::object& params, std::string_view name) {
  const auto* value = params.if_contains(name);
  // Only values Boost.JSON holds as int64 count; a double such as 3.0, or an integer above the
  // int64 range (held as uint64), gives nullopt.
  return value && value->is_int64() ? std::optional(value->get_int64()) : std::nullopt;
}

json::value currentCheck(runtime::SaleRuntime& runtime) {
  const auto* check = runtime.session().current();
  // With no current check the field is JSON null, not an absent key.
  return check ? domain::checkToJson(*check) : json::value(nullptr);
}

json::object withCheck(runtime::SaleRuntime& runtime) { return {{"ok", true}, {"check", currentCheck(runtime)}}; }

void act(const Reply& reply, runtime::SaleRuntime& runtime, const std::function<void()>& action) {
  try {
    action();
    // The check is read after `action` returns, so the reply carries the changes the action made.
    reply.result(withCheck(runtime));
  } catch (const DomainError& error) {
    // Only `DomainError` is turned into a refusal; any other exception leaves this function
    // unanswered.
    reply.result(refusedWithCode(error.code(), error.what()));
  }
}

Refusal noCheck() { return refusalWithCode("NO_CHECK", "Açık adisyon yok."); }

Nullable<domain::Check> checkNow(runtime::SaleRuntime& runtime) {
  const auto* check = runtime.session().current();
  if (!check) return std::nullopt;
  return *check;
}

CheckAnswer checkAnswer(runtime::SaleRuntime& runtime) { return {checkNow(runtime)}; }

// Same flow as the untyped `act`, but it answers a typed `CheckOutcome`.
void act(const Answer<CheckOutcome>& answer, runtime::SaleRuntime& runtime, const std::function<void()>& action) {
  try {
    action();
    answer(checkAnswer(runtime));
  } catch (const DomainError& error) {
    answer(refusalWithCode(error.code(), error.what()));
  }
}

void guard(runtime::SaleRuntime& runtime, std::string_view permission, const std::optional<std::string>& approvingPin,
           std::optional<staff::DiscountAmounts> amounts, std::function<void(Guarded)> then) {
  // The approving PIN is passed as a view of the caller's string, and `then` is moved into the
  // callback.
  runtime.staff().guard(permission, amounts, approvingPin ? std::optional<std::string_view>(*approvingPin) : std::nullopt,
                        [then = std::move(then)](staff::GuardResult result) {
                          // When the guard allows the action, `then` gets the approver's id, which
                          // is empty when no approval was needed.
                          if (result.ok) return then(std::move(result.approvedBy));
                          // The refusal carries no code, only the message, whether approval is
                          // needed and the retry delay.
                          then(Refusal{result.message, std::nullopt, result.needsApproval, result.retryAfterSeconds});
                        });
}

void logStaffAction(runtime::SaleRuntime& runtime, std::string_view action, const std::optional<std::string>& approvedBy) {
  auto* log = runtime.log();
  // On a device without a log, nothing is recorded and the caller is not told.
  if (!log) return;
  const auto* person = runtime.staff().current();
  json::object context{{"kind", "STAFF"}, {"action", action}};
  // Both ids are written as JSON null when nobody is logged in or nobody approved.
  context["userId"] = person ? json::value(person->userId) : json::value(nullptr);
  context["approvedByUserId"] = approvedBy ? json::value(*approvedBy) : json::value(nullptr);
  std::string text(action);
  // For example, action "void" with nobody logged in and approver "u7" gives "void: giriş
  // yapılmamış (onaylayan u7)".
  text += ": " + (person ? person->fullName : std::string("giriş yapılmamış"));
  if (approvedBy) text += " (onaylayan " + *approvedBy + ")";
  log->add(LogLevel::Info, text, std::move(context), runtime.clock().now());
}

} // namespace counter

void addCounterMethods(ScreenApi& api, runtime::Boot& boot) {
  counter::addSessionMethods(api, boot);
  counter::addSessionPaymentMethods(api, boot);
  counter::addCatalogMethods(api, boot);
  counter::addChecksMethods(api, boot);
  counter::addStaffMethods(api, boot);
  counter::addConfigMethods(api, boot);

  auto& events = boot.saleEvents;
  // Each topic is created once, here, and captured by the handler. Assigning the handler replaces
  // any handler set before.
  events.checksChanged = [push = api.topic<ChecksChanged>("checks.changed")](const std::vector<std::string>& ids) { push({ids}); };
  events.catalogChanged = [push = api.topic<CatalogChanged>("catalog.changed")](std::int64_t version) { push({version}); };
  events.availabilityChanged = [push = api.topic<SoldOutChanged>("availability.changed")](const json::array& soldOut) { push({soldOut}); };
  events.calls = [push = api.topic<IncomingCalls>("calls.incoming")](const json::array& calls) {
    IncomingCalls shown;
    for (const auto& call : calls) {
      IncomingCall read;
      // An entry is kept only when `record_json::read` reports no error. The calls that are kept
      // stay in the hub's order.
      if (!record_json::read(call, read, "")) shown.calls.push_back(std::move(read)); // the hub's odd entries are left out
    }
    push(shown);
  };
  events.autoZ = [push = api.topic<Done>("autoZ.result")](bool ok, const std::string& text) { push({ok, text}); };
  // Each notice is pushed on its own, as a results list with one element.
  events.tsm = [push = api.topic<TsmResults>("tsm.results")](const fiscal::TsmNotice& notice) { push({{Done{notice.ok, notice.text}}}); };
}

} // namespace kuvel::api
