#pragma once
// Shell facilities that do nothing, for cores booted in tests without a window.
#include "base/shell_facilities.h"

namespace kuvel::test {

struct QuietShell final : ShellFacilities {
  bool startAtLogOnEnabled() override { return true; }
  std::string setStartAtLogOn(bool) override { return {}; }
  void exitProcess(int) override {}
  void setDecorations(bool) override {}
  void setFullScreen(bool) override {}
};

} // namespace kuvel::test
