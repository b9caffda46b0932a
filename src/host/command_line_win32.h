#pragma once
// A Windows command line from separate arguments, quoted so that the C runtime's parsing
// (CommandLineToArgvW) gives back exactly those arguments.
#include <string>
#include <vector>

namespace kuvel::host {

std::wstring commandLine(const std::vector<std::string>& words);

} // namespace kuvel::host
