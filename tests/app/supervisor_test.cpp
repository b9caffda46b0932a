#include "app/supervisor.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kuvel;
using namespace kuvel::app;
using namespace std::chrono_literals;

namespace {

// A child that crashes at chosen moments: each run takes `runTime` of simulated time and ends
// with the next exit code in the list.
struct ScriptedChild final : ChildLauncher {
  SimulatedTime& time;
  std::vector<int> exitCodes;
  std::vector<Millis> runTimes;
  std::size_t runs = 0;
  std::vector<std::string> lastArgs;
  ScriptedChild(SimulatedTime& t, std::vector<int> codes, std::vector<Millis> times) : time(t), exitCodes(std::move(codes)), runTimes(std::move(times)) {}
  std::optional<int> runChild(const std::vector<std::string>& args) override {
    lastArgs = args;
    time.advance(runTimes[runs]);
    return exitCodes[runs++];
  }
};

std::vector<long> delaysWhile(ScriptedChild& child, SimulatedTime& time) {
  std::vector<long> delays;
  Supervisor supervisor(child, time, [&](std::chrono::seconds delay) {
    delays.push_back(delay.count());
    time.advance(delay);
  });
  EXPECT_EQ(supervisor.run({"--serve", "127.0.0.1:0"}), Supervisor::End::ChildEndedCleanly);
  return delays;
}

} // namespace

TEST(Supervisor, FiveQuickCrashesAreRestartedAfter2_2_2_2_30Seconds) {
  SimulatedTime time;
  ScriptedChild child(time, {1, 1, 1, 1, 1, 0}, {0ms, 0ms, 0ms, 0ms, 0ms, 0ms});
  EXPECT_EQ(delaysWhile(child, time), (std::vector<long>{2, 2, 2, 2, 30}));
  EXPECT_EQ(child.lastArgs, (std::vector<std::string>{"--serve", "127.0.0.1:0", "--child"}));
}

TEST(Supervisor, ACrash61SecondsAfterFourQuickOnesWaits2Seconds) {
  SimulatedTime time;
  // Four crashes at 0, 2, 4 and 6 s; the fifth comes 61 s after the fourth.
  ScriptedChild child(time, {1, 1, 1, 1, 1, 0}, {0ms, 0ms, 0ms, 0ms, 61s, 0ms});
  EXPECT_EQ(delaysWhile(child, time), (std::vector<long>{2, 2, 2, 2, 2}));
}

TEST(Supervisor, KeepsSlowingWhileCrashesStayWithinAMinute) {
  SimulatedTime time;
  // After the 30-second wait, four ends still lie within the minute: 30 again, until they age out.
  ScriptedChild child(time, {1, 1, 1, 1, 1, 1, 1, 0}, {0ms, 0ms, 0ms, 0ms, 0ms, 0ms, 0ms, 0ms});
  EXPECT_EQ(delaysWhile(child, time), (std::vector<long>{2, 2, 2, 2, 30, 30, 2}));
}

TEST(Supervisor, RunsInProcessWhenTheChildCannotBeStarted) {
  SimulatedTime time;
  struct Unstartable final : ChildLauncher {
    std::optional<int> runChild(const std::vector<std::string>&) override { return std::nullopt; }
  } launcher;
  Supervisor supervisor(launcher, time, [](std::chrono::seconds) { FAIL() << "nothing to wait for"; });
  EXPECT_EQ(supervisor.run({}), Supervisor::End::RunInProcess);
}

// Real processes: a script that fails twice, then ends cleanly. Waits are recorded, not slept.
TEST(Supervisor, RestartsARealChildThatExitsWith1UntilItExitsWith0) {
  kuvel::test::TempFolder folder;
  const auto script = folder / "child.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\necho \"$@\" >> \"" << (folder / "runs").string() << "\"\n"
        << "[ $(wc -l < \"" << (folder / "runs").string() << "\") -ge 3 ] && exit 0\nexit 1\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ProcessLauncher launcher(script.string());
  SystemClock clock;
  std::vector<long> delays;
  Supervisor supervisor(launcher, clock, [&](std::chrono::seconds d) { delays.push_back(d.count()); });
  EXPECT_EQ(supervisor.run({"a b"}), Supervisor::End::ChildEndedCleanly);
  EXPECT_EQ(delays, (std::vector<long>{2, 2}));
  std::ifstream runs(folder / "runs");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(runs), {}), "a b --child\na b --child\na b --child\n");

  EXPECT_EQ(ProcessLauncher((folder / "missing").string()).runChild({}), std::nullopt);
}
