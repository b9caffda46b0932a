// kuvel-supervisor: runs `kuvel-device --child` from its own folder and starts it again after
// every abnormal end. It links neither the window nor the core, so it stays a few megabytes.
#include "app/supervisor.h"
#include "base/log.h"

#include <thread>

int main(int argc, char** argv) {
  using namespace kuvel;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto application = app::programBeside(app::runningExecutable().value_or(argv[0]), app::kApplicationProgram);
  app::ProcessLauncher launcher(application);
  SystemClock clock;
  app::Supervisor supervisor(launcher, clock, [](std::chrono::seconds delay) { std::this_thread::sleep_for(delay); });
  if (supervisor.run(args) == app::Supervisor::End::ChildEndedCleanly) return 0;
  logLine(LogLevel::Warn, "cannot supervise the application; running it without a supervisor");
  auto childArgs = args;
  childArgs.emplace_back(app::kChildMarker);
  app::replaceProcess(application, childArgs);
  logLine(LogLevel::Error, "cannot start " + application);
  return 1;
}
