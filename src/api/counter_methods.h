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

// Pieces shared by the counter's method files.
namespace counter {

boost::json::object refused(std::string message);
boost::json::object refusedWithCode(std::string code, std::string message);
// Runs `method` with the sale runtime, or answers that this device has none.
void withRuntime(runtime::Boot& boot, const Reply& reply, const std::function<void(runtime::SaleRuntime&)>& method);

// A parameter of the given JSON kind, else nothing.
std::optional<std::string> textParam(const boost::json::object& params, std::string_view name);
std::optional<std::int64_t> integerParam(const boost::json::object& params, std::string_view name);
template <class E> std::optional<E> enumParam(const boost::json::object& params, std::string_view name) {
  const auto value = textParam(params, name);
  E result{};
  if (!value || !boost::describe::enum_from_string(value->c_str(), result)) return std::nullopt;
  return result;
}

// The current check of the session as the screens get it, or null.
boost::json::value currentCheck(runtime::SaleRuntime& runtime);
boost::json::object withCheck(runtime::SaleRuntime& runtime);
// Runs a synchronous session action and answers the current check; a refused one answers its code
// and message.
void act(const Reply& reply, runtime::SaleRuntime& runtime, const std::function<void()>& action);

// The guard of a sensitive action: answers the approver's identifier (or none when the person may
// act alone), or answers the screen itself and gives nothing back.
std::optional<std::optional<std::string>> guarded(runtime::SaleRuntime& runtime, const Reply& reply, std::string_view permission,
                                                  const boost::json::object& params,
                                                  std::optional<staff::DiscountAmounts> amounts = std::nullopt);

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
