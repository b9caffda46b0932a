#pragma once
// What the window shell offers the core besides the host commands.
#include <string>

namespace kuvel {

class ShellFacilities {
public:
  virtual ~ShellFacilities() = default;
  virtual bool startAtLogOnEnabled() = 0;
  // Returns an error text, empty on success.
  virtual std::string setStartAtLogOn(bool enabled) = 0;
  virtual void exitProcess(int code) = 0;
  virtual void setDecorations(bool decorated) = 0;
  virtual void setFullScreen(bool fullScreen) = 0;
};

} // namespace kuvel
