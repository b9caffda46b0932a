// The disk store on Windows: under Wine, against a folder of the Wine prefix's drive.
#include "host/command_table.h"
#include "host/disk_store.h"
#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "process_win32.h"
#include "temp_folder_win32.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <fstream>
#include <set>

using namespace kuvel::host;
using kuvel::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// Plants raw files beside the store, bypassing it.
void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Binary mode, so CR LF pairs are read exactly as stored.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> fileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

} // namespace

TEST(DiskStoreOnWindows, StoresEachKeyInAFileNamedByItsHexBytes) {
  TempFolder folder;
  DiskStore store(folder.path());
  EXPECT_TRUE(store.load().empty());
  store.set("device:pairing", "{\"a\":1}");
  store.set("a", "first, the longer value");
  // Overwriting with a shorter value must leave only the new bytes, not a tail of the longer one.
  store.set("a", "");
  store.set("ğ", "çay\r\n");
  // Writing "a" twice still leaves one file for it.
  EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"6465766963653a70616972696e67", "61", "c49f"}));
  EXPECT_EQ(readFile(folder / "c49f"), "çay\r\n") << "exactly the value's bytes, line ends untouched";
  EXPECT_EQ(readFile(folder / "61"), "");
  const auto loaded = store.load();
  EXPECT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded.at("device:pairing"), "{\"a\":1}");
  EXPECT_EQ(loaded.at("a"), "");
  EXPECT_EQ(loaded.at("ğ"), "çay\r\n");
}

TEST(DiskStoreOnWindows, LoadSkipsEverythingThatIsNotAKeyAndReadsUpperCaseHex) {
  TempFolder folder;
  writeFile(folder / "6465766963653a70616972696e67.tmp", "half");
  writeFile(folder / "6", "odd length");
  writeFile(folder / "zz", "not hex");
  writeFile(folder / "ff", "not UTF-8 as a key");
  // Same skipping rules as on Linux: only "6A" is a key, and it decodes to "j".
  writeFile(folder / "62", std::string("\xff\xfe", 2)); // value not UTF-8
  writeFile(folder / "6A", "upper");
  fs::create_directory(folder / "63");
  const auto loaded = DiskStore(folder.path()).load();
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded.at("j"), "upper");
  // A missing folder loads as empty.
  EXPECT_TRUE(DiskStore(folder / "missing").load().empty());
}

TEST(DiskStoreOnWindows, RemovingAMissingKeySucceedsAndRemovingAKeyDeletesItsFile) {
  TempFolder folder;
  DiskStore store(folder.path());
  EXPECT_NO_THROW(store.remove("never stored"));
  store.set("k", "v");
  store.remove("k");
  EXPECT_TRUE(fileNames(folder.path()).empty());
}

// Through the command table, as the screens see it: the system's text and code of the error.
TEST(DiskStoreOnWindows, KeysTheFileSystemCannotNameFailWithTheSystemsError) {
  TempFolder folder;
  // The shutdown command is empty, and one worker is enough for these calls.
  HostState state{DiskStore(folder.path()), KioskLock(std::make_shared<NoKeepAwake>()), {}};
  WorkerPool workers{1};
  CommandTable table{workers};
  addHostCommands(table, state);
  auto call = [&](const std::string& name, const std::string& args) { return table.callAndWait(name, boost::json::parse(args)); };

  // Both set and remove of the empty key fail with system error 5.
  for (const auto& [name, args] : {std::pair{"storage_set", R"({"key":"","value":"v"})"}, std::pair{"storage_remove", R"({"key":""})"}}) {
    const Outcome outcome = call(name, args);
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_TRUE(outcome.error.ends_with(" (os error 5)")) << name << ": " << outcome.error; // access denied: the name is the folder
  }
  // 125 bytes make a 250-character name (254 while writing); 126 bytes pass the 255 limit.
  EXPECT_TRUE(call("storage_set", R"({"key":")" + std::string(125, 'k') + R"(","value":"v"})").ok);
  // The exact error number is left open; the test only requires the system's number to be
  // appended.
  const Outcome tooLong = call("storage_set", R"({"key":")" + std::string(126, 'k') + R"(","value":"v"})");
  EXPECT_FALSE(tooLong.ok);
  EXPECT_NE(tooLong.error.find(" (os error "), std::string::npos) << tooLong.error;
  // Only the 125-byte key was stored.
  EXPECT_EQ(state.store.load().size(), 1u);
}

// A process ended by TerminateProcess at any moment of a stream of writes leaves every key whole:
// its old value or its new one.
TEST(DiskStoreOnWindows, TerminatingAWriterMidStreamLeavesEveryKeyWhole) {
  TempFolder folder;
  // The process id makes the event name unique to this test run.
  const std::string eventName = "kuvel-writer-progress-" + std::to_string(::GetCurrentProcessId());
  // A manual-reset event that starts unset and stays set once the writer sets it.
  HANDLE progress = ::CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(progress, nullptr);
  // The writer program sits in the same folder as the tests. It is given the store folder and the
  // event name, and sets the event after round 3.
  kuvel::test::Process writer({kuvel::test::programFolder() + "\\disk_store_writer.exe", folder.path().string(), eventName});
  ASSERT_TRUE(writer.started());
  ASSERT_EQ(::WaitForSingleObject(progress, 30000), WAIT_OBJECT_0);
  ::CloseHandle(progress);
  // Exit code 9 marks the termination, and the wait confirms the writer ended with that code.
  ASSERT_TRUE(::TerminateProcess(writer.handle(), 9));
  ASSERT_EQ(writer.wait(30000), 9u);

  const auto loaded = DiskStore(folder.path()).load();
  ASSERT_EQ(loaded.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const std::string value(loaded.at("key" + std::to_string(k)).as_string());
    // Each round's value has its own length, which names the round it must come from.
    const int round = static_cast<int>(value.size()) - 64 * 1024 - k * 7;
    // Rounds 1 to 3 finished before the event was set, so each value must be round 3 or later,
    // filled with that round's letter.
    EXPECT_TRUE(round >= 3 && value == std::string(value.size(), static_cast<char>('a' + round % 26)))
        << "key" << k << " holds a torn value of " << value.size() << " bytes";
  }
}
