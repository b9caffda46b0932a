// kuvel-device: with --child the application itself; without, it turns into kuvel-supervisor, or
// supervises in this process when that program is missing.
#include "app/application.h"
#include "app/supervisor.h"
#include "base/log.h"

#include <algorithm>
#include <thread>

// Chooses how the device process runs. Without the child marker it first tries to replace itself
// with the supervisor program beside the executable. If that returns, it supervises the
// application itself, and it runs the application in this process when supervision does not end
// cleanly.
int main(int argc, char** argv) {
  using namespace kuvel;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto executable = app::runningExecutable();
  try {
    // With the executable's path unknown, supervision is skipped and the application runs here
    // directly.
    if (std::find(args.begin(), args.end(), app::kChildMarker) == args.end() && executable) {
      app::replaceProcess(app::programBeside(*executable, app::kSupervisorProgram), args);
      app::ProcessLauncher launcher(*executable);
      SystemClock clock;
      app::Supervisor supervisor(launcher, clock, [](std::chrono::seconds delay) { std::this_thread::sleep_for(delay); });
      if (supervisor.run(args) == app::Supervisor::End::ChildEndedCleanly) return 0;
      logLine(LogLevel::Warn, "cannot supervise the application; running it in this process");
    }
    return app::runApplication(args, executable.value_or(argv[0]));
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("error while running the device app: ") + e.what());
    return 1;
  }
}
