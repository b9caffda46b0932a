#pragma once
// The window `main` with its web view showing the embedded screens. Runs the desktop toolkit's
// loop on the calling thread; every other member may be called from any thread.
#include "host/kiosk_lock.h"

#include <functional>
#include <memory>
#include <string>

namespace kuvel::shell {

struct WindowEvents {
  std::function<void(std::string)> message; // a message posted by the page, on the window's thread
  std::function<bool()> mayClose;            // the close guard; false keeps the window open
};

class Window {
public:
  explicit Window(WindowEvents events);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and runs until it closes or quit() is called; answers the exit code, or
  // throws std::runtime_error when the window cannot be shown.
  int run();

  void deliver(std::string message); // to the page's window.__kuvel.receive
  void present();                    // restored from minimised and focused
  void setDecorations(bool decorated);
  void setFullScreen(bool fullScreen);
  void close();                      // as if the user closed it: the close guard decides
  void quit(int exitCode);

  // Holds the desktop session's idle and suspend inhibitor while the kiosk lock is on.
  std::shared_ptr<host::KeepAwake> keepAwake();

  struct Impl; // the toolkit's objects, in window_gtk.cpp

private:
  std::shared_ptr<Impl> impl_;
};

} // namespace kuvel::shell
