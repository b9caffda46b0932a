#pragma once
// A picture or a document that cannot become printer output. The message is Turkish and may be
// shown or logged as it is.
#include <stdexcept>
#include <string>

namespace kuvel::printing {

class PrintError : public std::runtime_error {
public:
  explicit PrintError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kuvel::printing
