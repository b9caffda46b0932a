// The supervisor and the single-instance guard on Windows, with real processes under Wine.
#include "app/single_instance.h"
#include "app/supervisor.h"
#include "process_win32.h"
#include "temp_folder_win32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

using namespace kuvel;
using namespace kuvel::app;
using namespace std::chrono_literals;
using kuvel::test::TempFolder;

namespace {

std::string probe() { return kuvel::test::programFolder() + "\\instance_probe.exe"; }

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Each child run takes the given simulated time and ends with the given code.
TEST(SupervisorOnWindows, RestartDelaysFollowTheAbnormalEndsOfTheLastMinute) {
  struct Case {
    std::vector<int> exitCodes;
    std::vector<Millis> runTimes;
    std::vector<long> delays;
  };
  const Case cases[] = {
      {{3, 3, 3, 3, 3, 0}, {0ms, 0ms, 0ms, 0ms, 0ms, 0ms}, {2, 2, 2, 2, 30}},
      {{3, 3, 3, 3, 3, 0}, {0ms, 0ms, 0ms, 0ms, 61s, 0ms}, {2, 2, 2, 2, 2}},
      {{-1073741819, 0}, {0ms, 0ms}, {2}}, // an access violation's exit code
  };
  for (const auto& c : cases) {
    SimulatedTime time;
    struct Scripted final : ChildLauncher {
      SimulatedTime& time;
      const Case& script;
      std::size_t runs = 0;
      Scripted(SimulatedTime& t, const Case& s) : time(t), script(s) {}
      std::optional<int> runChild(const std::vector<std::string>&) override {
        time.advance(script.runTimes[runs]);
        return script.exitCodes[runs++];
      }
    } child(time, c);
    std::vector<long> delays;
    Supervisor supervisor(child, time, [&](std::chrono::seconds d) {
      delays.push_back(d.count());
      time.advance(d);
    });
    EXPECT_EQ(supervisor.run({}), Supervisor::End::ChildEndedCleanly);
    EXPECT_EQ(delays, c.delays);
  }
}

// A real child that crashes once and then ends cleanly; the wait is recorded, not slept.
TEST(SupervisorOnWindows, RestartsARealChildThatCrashedUntilItEndsWith0) {
  TempFolder folder;
  ProcessLauncher launcher(probe());
  SystemClock clock;
  std::vector<long> delays;
  Supervisor supervisor(launcher, clock, [&](std::chrono::seconds d) { delays.push_back(d.count()); });
  EXPECT_EQ(supervisor.run({"crash-once", folder.path().string(), "a b", "ç\"q"}), Supervisor::End::ChildEndedCleanly);
  EXPECT_EQ(delays, (std::vector<long>{2}));
  const std::string run = "crash-once|" + folder.path().string() + "|a b|ç\"q|--child|\n";
  EXPECT_EQ(readFile(folder / "runs"), run + run) << "the arguments reach the child unchanged, then --child";

  EXPECT_EQ(ProcessLauncher((folder / "missing.exe").string()).runChild({}), std::nullopt);
  EXPECT_EQ(runningExecutable().value_or(""), kuvel::test::programFolder() + "\\app_windows_tests.exe");
}

TEST(SingleInstanceOnWindows, ASecondInstanceHandsOverToTheFirstAndTheNextStartTakesOverLater) {
  TempFolder runtime;
  {
    std::promise<void> handedOver;
    SingleInstance first(runtime.path());
    ASSERT_TRUE(first.acquire([&] { handedOver.set_value(); }));
    SingleInstance second(runtime.path());
    EXPECT_FALSE(second.acquire([] { ADD_FAILURE() << "the second start must not take over"; }));
    second.handOver();
    EXPECT_EQ(handedOver.get_future().wait_for(10s), std::future_status::ready);
    TempFolder elsewhere;
    EXPECT_TRUE(SingleInstance(elsewhere.path()).acquire([] {})) << "another runtime folder is another instance";
  }
  SingleInstance next(runtime.path());
  EXPECT_TRUE(next.acquire([] {}));
}

// Two starts of the program: the second one's child hands over to the first and ends with 0, so
// its supervisor ends with 0 too; the first child, told to come to the front, ends with 0 here.
TEST(SingleInstanceOnWindows, ASecondStartOfTheProgramEndsWith0) {
  TempFolder runtime;
  const std::string ready = "kuvel-probe-ready-" + std::to_string(::GetCurrentProcessId());
  HANDLE readyEvent = ::CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
  ASSERT_NE(readyEvent, nullptr);
  kuvel::test::Process first({probe(), "device", runtime.path().string(), ready});
  ASSERT_TRUE(first.started());
  ASSERT_EQ(::WaitForSingleObject(readyEvent, 30000), WAIT_OBJECT_0);
  ::CloseHandle(readyEvent);
  EXPECT_FALSE(std::filesystem::exists(runtime / "handed-over"));

  kuvel::test::Process second({probe(), "device", runtime.path().string(), ready});
  EXPECT_EQ(second.wait(30000), 0u);
  EXPECT_EQ(first.wait(30000), 0u);
  EXPECT_EQ(readFile(runtime / "handed-over"), "present\n");
}
