/*
 * Calls the host command table through callAndWait, with the host commands registered against a
 * disk store in a temporary folder. The tests check the error texts of bad calls, storage round
 * trips with the system's error text, what shutdown does to the kiosk lock, and that worker
 * commands leave the calling thread. Each Host builds its own folder, state, pool and table, so no
 * test sees another's state.
 */
#include "host/command_table.h"

#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

using namespace kuvel::host;
using kuvel::test::TempFolder;
namespace json = boost::json;

namespace {

struct Host {
  TempFolder folder;
  // The kiosk lock gets a keep-awake that does nothing, and the shutdown command is the plain
  // `true` program, which exits at once.
  HostState state{DiskStore(folder.path()), KioskLock(std::make_shared<NoKeepAwake>()), {"true"}};
  WorkerPool workers{2};
  CommandTable table{workers};
  Host() { addHostCommands(table, state); }

  // callAndWait blocks until the command has an Outcome, so each check reads a finished result.
  Outcome call(const std::string& name, const std::string& args) { return table.callAndWait(name, json::parse(args)); }
};

} // namespace

TEST(CommandTable, BadCallsFailWithTextsNamingTheCommandAndArgument) {
  Host host;
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // An unknown command, a missing argument, a wrongly typed argument and args that are not an
  // object each give a fixed text that names the command and the argument in backticks.
  const Case cases[] = {
      {"nope", "{}", "command nope not found"},
      {"storage_set", R"({"key":"a"})", "invalid args `value` for command `storage_set`: missing or of the wrong type"},
      {"storage_set", R"({"key":1,"value":"v"})", "invalid args `key` for command `storage_set`: missing or of the wrong type"},
      {"kiosk_lock", R"({"on":"yes"})", "invalid args `on` for command `kiosk_lock`: missing or of the wrong type"},
      {"storage_remove", "[]", "invalid args for command `storage_remove`: expected a JSON object"},
  };
  for (const auto& c : cases) {
    const auto outcome = host.call(c.command, c.args);
    EXPECT_FALSE(outcome.ok) << c.command << " " << c.args;
    EXPECT_EQ(outcome.error, c.error);
  }
  // The host keeps answering after failures.
  EXPECT_EQ(host.call("device_platform", "{}").value, "LINUX");
}

TEST(CommandTable, StorageCommandsRoundTripAndReportOsErrors) {
  Host host;
  EXPECT_TRUE(host.call("storage_set", R"({"key":"k","value":"v"})").value.is_null());
  EXPECT_EQ(host.call("storage_load", "{}").value, json::parse(R"({"k":"v"})"));
  // An empty key hex-encodes to an empty file name, so the path is the folder itself. The system's
  // message comes back with its error number appended.
  const auto empty = host.call("storage_set", R"({"key":"","value":"v"})");
  EXPECT_EQ(empty.error, "Not a directory (os error 20)");
  EXPECT_TRUE(host.call("storage_remove", R"({"key":"k"})").ok);
  EXPECT_EQ(host.call("storage_load", "{}").value, json::object{});
  // In one commit, later changes to a key win and a change with no value removes it: a is set and
  // then removed, so only b is left.
  EXPECT_TRUE(host.call("storage_commit", R"({"changes":[{"key":"a","value":"1"},{"key":"b","value":"2"},{"key":"a"}]})").ok);
  EXPECT_EQ(host.call("storage_load", "{}").value, json::parse(R"({"b":"2"})"));
  // One change with no key makes the whole `changes` argument invalid.
  EXPECT_EQ(host.call("storage_commit", R"({"changes":[{"value":"no key"}]})").error,
            "invalid args `changes` for command `storage_commit`: missing or of the wrong type");
}

TEST(CommandTable, ShutdownReleasesTheLockAndReportsACommandThatCannotStart) {
  Host host;
  host.call("kiosk_lock", R"({"on":true})");
  EXPECT_TRUE(host.state.kioskLock.isOn());
  // shutdown_pc runs `true` and turns the lock off.
  EXPECT_TRUE(host.call("shutdown_pc", "{}").ok);
  EXPECT_FALSE(host.state.kioskLock.isOn());

  // When the program cannot start, the error is the system's text for ENOENT, and the lock has
  // still been released.
  host.state.shutdownCommand = {"/nonexistent/poweroff"};
  host.call("kiosk_lock", R"({"on":true})");
  const auto failed = host.call("shutdown_pc", "{}");
  EXPECT_EQ(failed.error, "No such file or directory (os error 2)");
  EXPECT_FALSE(host.state.kioskLock.isOn()) << "the lock stays released";
  host.call("kiosk_lock", R"({"on":false})");
}

TEST(CommandTable, WorkerCommandsRunOffTheCallingThread) {
  WorkerPool workers(2);
  CommandTable table(workers);
  const auto caller = std::this_thread::get_id();
  // u32 takes the whole unsigned 32-bit range: 4294967295 passes, while 4294967296 and -1 make the
  // call fail.
  table.add("slow", CommandTable::Runs::OnWorker, [caller](const Args& args) -> json::value {
    return {{"sameThread", std::this_thread::get_id() == caller}, {"n", args.u32("n")}};
  });
  const auto outcome = table.callAndWait("slow", json::parse(R"({"n":4294967295})"));
  EXPECT_EQ(outcome.value, json::parse(R"({"sameThread":false,"n":4294967295})"));
  EXPECT_FALSE(table.callAndWait("slow", json::parse(R"({"n":4294967296})")).ok);
  EXPECT_FALSE(table.callAndWait("slow", json::parse(R"({"n":-1})")).ok);
}
