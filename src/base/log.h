#pragma once
#include <functional>
#include <string_view>

namespace kuvel {

enum class LogLevel { Debug, Info, Warn, Error };

std::string_view logLevelName(LogLevel level); // "DEBUG", "INFO", "WARN", "ERROR"

// Writes one line to standard error ("[INFO] message") and hands it to the sink, if one is set.
void logLine(LogLevel level, std::string_view message);

// The sink runs on the thread that logged; the device log buffer installs itself here.
void setLogSink(std::function<void(LogLevel, std::string_view)> sink);

} // namespace kuvel
