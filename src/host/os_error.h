#pragma once
#include <string>
#include <system_error>

namespace kuvel::host {

// The operating system's text of an error: "{message} (os error {code})".
std::string osErrorText(int code);

// Throws std::system_error carrying the last error (errno; GetLastError() on Windows).
[[noreturn]] void throwLastOsError();

} // namespace kuvel::host
