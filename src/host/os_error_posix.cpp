/*
 * Renders errno codes as text and throws them as std::system_error in the generic category.
 */
#include "host/os_error.h"

#include <cerrno>
#include <cstring>

namespace kuvel::host {

std::string osErrorText(int code) {
  char buffer[256];
  // The result of the char*-returning strerror_r is used as is, and it may point to a static text
  // rather than into the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

void throwLastOsError() { throw std::system_error(errno, std::generic_category()); }

} // namespace kuvel::host
