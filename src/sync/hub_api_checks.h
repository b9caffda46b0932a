#pragma once
// Checks of a route's request on this device before it is sent: the first problem found, in
// Turkish, becomes a refusal (status 0) and nothing goes to the hub.
#include "base/hub_route.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::sync {

class RequestCheck {
public:
  // Length in characters; "{label} {min}–{max} karakter olmalı." (or "en fazla {max}"). The
  // `...IfGiven` forms check an optional value only when it is there.
  RequestCheck& text(std::string_view value, std::size_t min, std::size_t max, std::string_view label);
  RequestCheck& textIfGiven(const std::optional<std::string>& value, std::size_t min, std::size_t max, std::string_view label);
  // The same after trimming white space at both ends.
  RequestCheck& trimmedText(std::string_view value, std::size_t min, std::size_t max, std::string_view label);
  RequestCheck& trimmedTextIfGiven(const std::optional<std::string>& value, std::size_t min, std::size_t max, std::string_view label);
  // "{label} {min} ile {max} arasında olmalı."
  RequestCheck& integer(std::int64_t value, std::int64_t min, std::int64_t max, std::string_view label);
  RequestCheck& integerIfGiven(const std::optional<std::int64_t>& value, std::int64_t min, std::int64_t max, std::string_view label);
  // "{label} geçersiz." for a value outside the list, an identifier that is not a UUID, a date not
  // of the form YYYY-MM-DD.
  RequestCheck& oneOf(std::string_view value, std::initializer_list<std::string_view> options, std::string_view label);
  RequestCheck& oneOfIfGiven(const std::optional<std::string>& value, std::initializer_list<std::string_view> options, std::string_view label);
  RequestCheck& uuid(std::string_view value, std::string_view label);
  RequestCheck& date(std::string_view value, std::string_view label);
  RequestCheck& dateIfGiven(const std::optional<std::string>& value, std::string_view label);
  // "En fazla {max} {label} gönderilebilir."
  RequestCheck& atMost(std::size_t count, std::size_t max, std::string_view label);
  RequestCheck& require(bool holds, std::string_view message);

  const std::optional<std::string>& problem() const { return problem_; }

  // When a problem was found: answers it as a refusal through `done` and returns true.
  template <class T> bool refused(const HubDone<T>& done) const {
    if (!problem_) return false;
    HubCaller::refuse<T>(*problem_, done);
    return true;
  }

private:
  RequestCheck& fail(std::string message);
  std::optional<std::string> problem_;
};

} // namespace kuvel::sync
