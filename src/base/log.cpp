/*
 * Writes log lines to standard error and forwards each message to one replaceable sink guarded by
 * a mutex.
 */
#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace kuvel {
namespace {
std::mutex sinkMutex;
std::function<void(LogLevel, std::string_view)> sink;
} // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
  case LogLevel::Debug: return "DEBUG";
  case LogLevel::Info: return "INFO";
  case LogLevel::Warn: return "WARN";
  case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

void logLine(LogLevel level, std::string_view message) {
  std::string line = "[" + std::string(logLevelName(level)) + "] " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::lock_guard lock(sinkMutex);
  // The sink runs while the mutex is held, so setLogSink waits for it, and a sink must not log
  // itself.
  if (sink) sink(level, message);
}

void setLogSink(std::function<void(LogLevel, std::string_view)> s) {
  std::lock_guard lock(sinkMutex);
  sink = std::move(s);
}

} // namespace kuvel
