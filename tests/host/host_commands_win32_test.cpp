// The Windows forms of the platform, power and keep-awake commands.
#include "host/command_table.h"
#include "host/host_commands.h"
#include "host/keep_awake_win32.h"
#include "host/worker_pool.h"
#include "temp_folder_win32.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <windows.h>

#include <future>

using namespace kuvel::host;
namespace json = boost::json;

namespace {

struct Host {
  kuvel::test::TempFolder folder;
  HostState state;
  WorkerPool workers{1};
  CommandTable table{workers};
  explicit Host(std::vector<std::string> shutdownCommand)
      : state{DiskStore(folder.path()), KioskLock(std::make_shared<NoKeepAwake>()), std::move(shutdownCommand)} {
    addHostCommands(table, state);
  }
  Outcome call(const std::string& name, const std::string& args = "{}") { return table.callAndWait(name, json::parse(args)); }
};

} // namespace

TEST(HostCommandsOnWindows, ThePlatformIsWindows) {
  Host host({});
  const Outcome outcome = host.call("device_platform");
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(json::serialize(outcome.value), "\"WINDOWS\"");
}

TEST(HostCommandsOnWindows, ShutdownReleasesTheLockAndStartsTheProgramWithoutWaiting) {
  Host host({"cmd", "/c", "exit 3"});
  ASSERT_TRUE(host.call("kiosk_lock", R"({"on":true})").ok);
  const Outcome outcome = host.call("shutdown_pc");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.value.is_null());
  EXPECT_FALSE(host.state.kioskLock.isOn());
}

TEST(HostCommandsOnWindows, AShutdownProgramThatCannotStartAnswersTheSystemsErrorWithTheLockReleased) {
  Host host({"kuvel-no-such-program"});
  ASSERT_TRUE(host.call("kiosk_lock", R"({"on":true})").ok);
  const Outcome outcome = host.call("shutdown_pc");
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.ends_with(" (os error 2)")) << outcome.error; // file not found
  EXPECT_FALSE(host.state.kioskLock.isOn());
}

// The execution state belongs to the thread that sets it: the keep-awake thread holds the system
// and the display awake in its rounds and gives them back when the lock goes off.
TEST(HostCommandsOnWindows, TheKeepAwakeThreadHoldsTheExecutionStateUntilTheLockGoesOff) {
  constexpr EXECUTION_STATE awake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
  // Setting a state answers the one before it, which is how the test reads the state.
  struct Observed final : KeepAwake {
    ExecutionStateKeepAwake real;
    std::promise<EXECUTION_STATE> afterRelease;
    void hold() override { real.hold(); }
    void release() override {
      real.release();
      afterRelease.set_value(::SetThreadExecutionState(ES_CONTINUOUS));
    }
  };
  auto observed = std::make_shared<Observed>();
  auto released = observed->afterRelease.get_future();
  std::promise<EXECUTION_STATE> duringRound;
  KioskLock* self = nullptr;
  KioskLock lock(observed, [&](std::chrono::seconds) {
    duringRound.set_value(::SetThreadExecutionState(awake));
    self->release();
  });
  self = &lock;
  lock.set(true);
  auto held = duringRound.get_future();
  ASSERT_EQ(held.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(held.get(), awake);
  ASSERT_EQ(released.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(released.get(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}
