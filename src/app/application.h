#pragma once
// The application process: single-instance guard, data folder, host commands, the core thread,
// and the window (or, in serve mode, the loopback server).
#include <string>
#include <vector>

namespace kuvel::app {

// `args` are the command-line arguments without the program name; `--child` is ignored here and
// `--serve ADDRESS:PORT` selects serve mode. Answers the process's exit code.
int runApplication(const std::vector<std::string>& args, const std::string& executable);

} // namespace kuvel::app
