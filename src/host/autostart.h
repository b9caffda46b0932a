#pragma once
// Start at log-on for the current user: an XDG autostart entry named after the identifier that
// starts the executable without arguments.
#include <filesystem>

namespace kuvel::host {

class Autostart {
public:
  // `configHome` is $XDG_CONFIG_HOME (or ~/.config); see configHomeFromEnvironment.
  Autostart(std::filesystem::path configHome, std::filesystem::path executable);

  bool isEnabled() const;
  void enable() const;  // throws std::system_error
  void disable() const; // throws std::system_error; nothing to do when not enabled

  const std::filesystem::path& entryPath() const { return entry_; }

private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
};

std::filesystem::path configHomeFromEnvironment();

} // namespace kuvel::host
