#pragma once
// The methods and push topics of the counter and waiter screens, over the device's sale runtime.
#include "api/screen_api.h"
#include "runtime/boot.h"

#include <boost/describe/enum_from_string.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuvel::api {

void addCounterMethods(ScreenApi& api, runtime::Boot& boot);

// The check a sale action leaves current (null when none is).
struct CheckAnswer {
  Nullable<domain::Check> check;
};
KUVEL_RECORD(CheckAnswer, (check))

using CheckOutcome = Outcome<CheckAnswer>;

// The params of a guarded action that names nothing else: the PIN of a second person who approves.
struct Approving {
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(Approving, (), (approvingPin))

// Pieces shared by the counter's method files.
namespace counter {

inline const char* const kNotConfigured = "Kasa yapılandırılmamış";

Refusal noCheck();

// For methods registered without a description (`ScreenApi::add`).
boost::json::object refused(std::string message);
boost::json::object refusedWithCode(std::string code, std::string message);
void withRuntime(runtime::Boot& boot, const Reply& reply, const std::function<void(runtime::SaleRuntime&)>& method);
std::optional<std::string> textParam(const boost::json::object& params, std::string_view name);
std::optional<std::int64_t> integerParam(const boost::json::object& params, std::string_view name);
template <class E> std::optional<E> enumParam(const boost::json::object& params, std::string_view name) {
  const auto value = textParam(params, name);
  E result{};
  if (!value || !boost::describe::enum_from_string(value->c_str(), result)) return std::nullopt;
  return result;
}
boost::json::value currentCheck(runtime::SaleRuntime& runtime);
boost::json::object withCheck(runtime::SaleRuntime& runtime);
void act(const Reply& reply, runtime::SaleRuntime& runtime, const std::function<void()>& action);

// Runs `method` with the sale runtime, or answers that this device has none.
template <class R, class F> void withRuntime(runtime::Boot& boot, const Answer<Outcome<R>>& answer, F&& method) {
  auto* runtime = boot.saleRuntime();
  if (!runtime) return answer(refusal(kNotConfigured));
  method(*runtime);
}

// The current check of the session as the screens get it, or null.
Nullable<domain::Check> checkNow(runtime::SaleRuntime& runtime);
CheckAnswer checkAnswer(runtime::SaleRuntime& runtime);
// Runs a synchronous session action and answers the current check; a refused one answers its code
// and message.
void act(const Answer<CheckOutcome>& answer, runtime::SaleRuntime& runtime, const std::function<void()>& action);

// The guard of a sensitive action: `then` gets the approver's identifier (or none when the person
// may act alone), or the refusal to answer the screen with. With an approving PIN it is called
// later, once the PIN has been checked off the core thread, and only while the runtime lives.
using Guarded = std::variant<std::optional<std::string>, Refusal>;
void guard(runtime::SaleRuntime& runtime, std::string_view permission, const std::optional<std::string>& approvingPin,
           std::optional<staff::DiscountAmounts> amounts, std::function<void(Guarded)> then);

// Runs `then` (approvedBy) when the guard lets the action through, else answers its refusal.
template <class R, class Then>
void guarded(runtime::SaleRuntime& runtime, const Answer<Outcome<R>>& answer, std::string_view permission,
             const std::optional<std::string>& approvingPin, Then then, std::optional<staff::DiscountAmounts> amounts = std::nullopt) {
  guard(runtime, permission, approvingPin, amounts, [answer, then = std::move(then)](Guarded decided) mutable {
    if (auto* refused = std::get_if<Refusal>(&decided)) return answer(*refused);
    then(std::move(std::get<0>(decided)));
  });
}

// Writes a guarded action to the device log: who did it and who approved it.
void logStaffAction(runtime::SaleRuntime& runtime, std::string_view action, const std::optional<std::string>& approvedBy);

void addSessionMethods(ScreenApi& api, runtime::Boot& boot);
void addSessionPaymentMethods(ScreenApi& api, runtime::Boot& boot);
void addCatalogMethods(ScreenApi& api, runtime::Boot& boot);
void addChecksMethods(ScreenApi& api, runtime::Boot& boot);
void addStaffMethods(ScreenApi& api, runtime::Boot& boot);
void addConfigMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace counter
} // namespace kuvel::api
