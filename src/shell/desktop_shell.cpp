/*
 * Forwards the shell facilities to autostart and the window: `setStartAtLogOn` returns empty text
 * on success or the exception's message, and window calls do nothing without a window.
 */
#include "shell/desktop_shell.h"

#include "shell/window.h"

#include <system_error>

namespace kuvel::shell {

std::string DesktopShell::setStartAtLogOn(bool enabled) {
  try {
    enabled ? autostart_.enable() : autostart_.disable();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void DesktopShell::setDecorations(bool decorated) {
  if (window_) window_->setDecorations(decorated);
}

void DesktopShell::setFullScreen(bool fullScreen) {
  if (window_) window_->setFullScreen(fullScreen);
}

} // namespace kuvel::shell
