#pragma once
// The shell facilities the core uses: start at log-on, ending the process, and the window's
// decorations and full screen (which do nothing in serve mode, where there is no window).
#include "base/shell_facilities.h"
#include "host/autostart.h"

#include <functional>

namespace kuvel::shell {

class Window;

class DesktopShell final : public ShellFacilities {
public:
  DesktopShell(host::Autostart autostart, Window* window, std::function<void(int)> exit)
      : autostart_(std::move(autostart)), window_(window), exit_(std::move(exit)) {}

  bool startAtLogOnEnabled() override { return autostart_.isEnabled(); }
  std::string setStartAtLogOn(bool enabled) override;
  void exitProcess(int code) override { exit_(code); }
  void setDecorations(bool decorated) override;
  void setFullScreen(bool fullScreen) override;

private:
  host::Autostart autostart_;
  Window* window_;
  std::function<void(int)> exit_;
};

} // namespace kuvel::shell
