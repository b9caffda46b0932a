#pragma once
// What a flow that changes one check needs from its owner: the check as it is now, and a way to
// emit an event on it. Each emitted event is applied at once (a refusal raises DomainError), so the
// next read of the check sees it.
#include "domain/check.h"

#include <boost/json/object.hpp>

#include <functional>
#include <string>

namespace kuvel::domain {

struct CheckWriter {
  std::function<const Check&()> current;
  std::function<void(const std::string& type, boost::json::object payload)> emit;
};

// A payment type's payment method identifier, or nothing when none is configured.
using MethodLookup = std::function<std::optional<std::string>(PaymentType)>;

} // namespace kuvel::domain
