// The supervisor and the single-instance guard composed as the device program composes them, for
// the tests of real processes (the Windows build has no window to start).
//   instance_probe crash-once FOLDER ...   appends its arguments to FOLDER\runs; the first run
//                                           crashes (abort), later ones end with 0.
//   instance_probe device FOLDER READY ... supervises itself; its child takes the instance of
//                                           FOLDER, sets the named event READY and ends with 0 once
//                                           another start has handed over (noted in FOLDER\handed-over);
//                                           a child that finds the instance taken hands over and ends with 0.
#include "app/single_instance.h"
#include "app/supervisor.h"

#include <windows.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace kuvel;

namespace {

int crashOnce(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  const bool first = !std::filesystem::exists(folder / "runs");
  {
    std::ofstream runs(folder / "runs", std::ios::app | std::ios::binary);
    for (const auto& arg : args) runs << arg << '|';
    runs << '\n';
  }
  if (first) std::abort();
  return 0;
}

int deviceChild(const std::filesystem::path& folder, const std::string& ready) {
  app::SingleInstance instance(folder);
  std::promise<void> handedOver;
  if (!instance.acquire([&] {
        std::ofstream(folder / "handed-over", std::ios::binary) << "present\n";
        handedOver.set_value();
      })) {
    instance.handOver();
    return 0;
  }
  HANDLE readyEvent = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready.c_str());
  if (readyEvent) ::SetEvent(readyEvent);
  return handedOver.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready ? 0 : 4;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "crash-once") return crashOnce(args[1], args);
  if (args.size() < 3 || args[0] != "device") return 2;
  if (args.back() == app::kChildMarker) return deviceChild(args[1], args[2]);
  const auto executable = app::runningExecutable();
  if (!executable) return 5;
  app::ProcessLauncher launcher(*executable);
  SystemClock clock;
  app::Supervisor supervisor(launcher, clock, [](std::chrono::seconds delay) { std::this_thread::sleep_for(delay); });
  return supervisor.run(args) == app::Supervisor::End::ChildEndedCleanly ? 0 : 6;
}
