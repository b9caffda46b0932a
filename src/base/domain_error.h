#pragma once
// The one error type of the check domain's rules. Its message may be shown to a person unchanged;
// callers replace every other failure by a fixed text of their own.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kuvel {

class DomainError : public std::runtime_error {
public:
  DomainError(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}

  static constexpr std::string_view name = "DomainError";
  const std::string& code() const { return code_; }

private:
  std::string code_;
};

// Every code the domain raises; the code that raises one defines its condition and message.
bool isDomainErrorCode(std::string_view code);

} // namespace kuvel
