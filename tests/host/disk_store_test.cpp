/*
 * Checks DiskStore against a temporary folder. Each key lives in a file named by the lower-case
 * hex of its UTF-8 bytes. load skips anything that is not a key file, and names the file system
 * refuses fail with std::system_error. Batches go through a journal that load replays over the
 * files. Two crash tests fork a child that writes in rounds and SIGKILL it, then check that every
 * key, or every batch, was left whole.
 */
#include "host/disk_store.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

using namespace kuvel::host;
using kuvel::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// Plants raw files beside the store, bypassing it, to see what load makes of them.
void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::set<std::string> fileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Turns a std::system_error into its message and a normal return into "no error". Any other
// exception passes through.
std::string errorOf(auto&& action) {
  try {
    action();
  } catch (const std::system_error& e) {
    return e.code().message();
  }
  return "no error";
}

// Runs `rounds` (round 1, 2, ...) in a child process on `folder` and kills it with SIGKILL once it
// is past round `passed`. Answers whether the child was killed.
bool killWhileWriting(const fs::path& folder, int passed, const std::function<void(DiskStore&, int round)>& writeRound) {
  // The pipe lets the child tell the parent when it has finished round `passed`.
  int progress[2];
  if (::pipe(progress) != 0) return false;
  // The child never leaves its loop; it ends only by the SIGKILL below.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(progress[0]);
    DiskStore store(folder);
    for (int round = 1;; ++round) {
      writeRound(store, round);
      // The mark is written once, after every write of round `passed` has returned.
      if (round == passed) ::write(progress[1], "x", 1);
    }
  }
  ::close(progress[1]);
  char mark;
  // If the child dies before writing the mark, its write end closes and read returns 0, so
  // passedIt is false.
  const bool passedIt = ::read(progress[0], &mark, 1) == 1;
  ::usleep(20'000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(progress[0]);
  // True only when round `passed` was reached and the child died by a signal, not by exiting.
  return passedIt && WIFSIGNALED(status);
}

} // namespace

TEST(DiskStore, StoresEachKeyInAFileNamedByItsHexBytes) {
  TempFolder folder;
  DiskStore store(folder.path());
  EXPECT_TRUE(store.load().empty());
  store.set("device:pairing", "{\"a\":1}");
  store.set("a", "");
  store.set("ğ", "çay");
  // Example: "a" is byte 0x61, giving file "61", and "ğ" is UTF-8 c4 9f, giving "c49f".
  EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"6465766963653a70616972696e67", "61", "c49f"}));
  const auto loaded = store.load();
  EXPECT_EQ(loaded.at("device:pairing"), "{\"a\":1}");
  EXPECT_EQ(loaded.at("a"), "");
  EXPECT_EQ(loaded.at("ğ"), "çay");
  std::ifstream raw(folder / "c49f", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "çay") << "exactly the value's bytes";
  // Key files are readable and writable by the owner alone.
  EXPECT_EQ(fs::status(folder / "61").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Skipped are a .tmp leftover, an odd-length name, non-hex text, bytes that are not UTF-8 as a
// key, a value that is not UTF-8, and a directory. "6A" decodes to "j".
TEST(DiskStore, LoadSkipsEverythingThatIsNotAKeyAndReadsUpperCaseHex) {
  TempFolder folder;
  writeFile(folder / "6465766963653a70616972696e67.tmp", "half");
  writeFile(folder / "6", "odd length");
  writeFile(folder / "zz", "not hex");
  writeFile(folder / "ff", "not UTF-8 as a key");
  writeFile(folder / "62", std::string("\xff\xfe", 2)); // value not UTF-8
  writeFile(folder / "6A", "upper");
  fs::create_directory(folder / "63");
  const auto loaded = DiskStore(folder.path()).load();
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded.at("j"), "upper");
}

// A missing folder loads as empty rather than throwing.
TEST(DiskStore, UnreadableFolderLoadsEmpty) {
  TempFolder folder;
  EXPECT_TRUE(DiskStore(folder / "missing").load().empty());
}

TEST(DiskStore, RemovingAMissingKeySucceedsAndRemovingAKeyDeletesItsFile) {
  TempFolder folder;
  DiskStore store(folder.path());
  EXPECT_NO_THROW(store.remove("never stored"));
  store.set("k", "v");
  store.remove("k");
  EXPECT_TRUE(fileNames(folder.path()).empty());
}

TEST(DiskStore, KeysTheFileSystemCannotNameFailWithTheSystemsError) {
  TempFolder folder;
  DiskStore store(folder.path());
  // The empty key names the folder itself, so set and remove fail with different system errors.
  EXPECT_EQ(errorOf([&] { store.set("", "v"); }), "Not a directory");
  EXPECT_EQ(errorOf([&] { store.remove(""); }), "Is a directory");
  // 125 bytes make a 250-character name (254 while writing); 126 bytes pass the 255 limit.
  EXPECT_EQ(errorOf([&] { store.set(std::string(125, 'k'), "v"); }), "no error");
  EXPECT_EQ(errorOf([&] { store.set(std::string(126, 'k'), "v"); }), "File name too long");
  // The 126-byte key that failed left no file behind.
  EXPECT_EQ(store.load().size(), 1u);
}

TEST(DiskStore, LaterWritesOfAKeyWin) {
  TempFolder folder;
  DiskStore store(folder.path());
  store.set("k", "first");
  store.set("k", "second, longer than the first");
  store.set("k", "third");
  EXPECT_EQ(store.load().at("k"), "third");
}

// A process killed at any moment of a stream of writes leaves every key whole: its old value or
// its new one.
TEST(DiskStore, AKillDuringAStreamOfWritesLeavesEveryKeyWhole) {
  TempFolder folder;
  // Example: key 1 in round 3 is 65536 + 7 + 3 = 65546 bytes of 'd'. Round 0 holds the starting
  // values.
  auto valueFor = [](int key, int round) { return std::string(64 * 1024 + key * 7 + round, static_cast<char>('a' + round % 26)); };
  constexpr int keys = 4;
  {
    DiskStore store(folder.path());
    for (int k = 0; k < keys; ++k) store.set("key" + std::to_string(k), valueFor(k, 0));
  }
  // The child is killed only after round 3 is complete, so every key holds at least a whole round.
  ASSERT_TRUE(killWhileWriting(folder.path(), 3, [&](DiskStore& store, int round) {
    for (int k = 0; k < keys; ++k) store.set("key" + std::to_string(k), valueFor(k, round));
  }));

  const auto loaded = DiskStore(folder.path()).load();
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(keys));
  for (int k = 0; k < keys; ++k) {
    const std::string value(loaded.at("key" + std::to_string(k)).as_string());
    // Each round's value has its own length, which names the round it must come from.
    const int round = static_cast<int>(value.size()) - 64 * 1024 - k * 7;
    EXPECT_TRUE(round >= 0 && value == valueFor(k, round)) << "key" << k << " holds a torn value of " << value.size() << " bytes";
  }
}

TEST(DiskStore, ABatchIsOneJournalRecordAndEveryKeyInItsFile) {
  TempFolder folder;
  DiskStore store(folder.path());
  store.set("gone", "soon");
  const std::vector<StoreChange> batch{{"a", "1"}, {"b", "2"}, {"gone", std::nullopt}, {"a", "3"}};
  store.commit(batch);
  // The journal file stays in the folder, and the removed key's file is gone.
  EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"61", "62", "journal"}));
  std::ifstream raw(folder / "61", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "3") << "the last change of a key in a batch wins";
  EXPECT_EQ(DiskStore(folder.path()).load(), (boost::json::object{{"a", "3"}, {"b", "2"}}));
}

// What a crash after the journal's flush and before the files were replaced leaves: the journal
// holds the batch, the files the values before it.
TEST(DiskStore, TheJournalBringsBackWhatTheFilesLackAndAStartWritesItIntoThem) {
  TempFolder folder;
  writeFile(folder / "61", "old");
  writeFile(folder / "62", "kept");
  const std::vector<StoreChange> first{{"a", "new"}, {"c", "made"}};
  const std::vector<StoreChange> second{{"b", std::nullopt}};
  const std::vector<StoreChange> cutShort{{"a", "never flushed"}};
  // Cutting three bytes off the last record stands for a write that stopped partway through a
  // record.
  const auto torn = journalRecord(cutShort);
  writeFile(folder / "journal", journalRecord(first) + journalRecord(second) + torn.substr(0, torn.size() - 3));

  const boost::json::object expected{{"a", "new"}, {"c", "made"}};
  // Load lays the whole records over the files: a and c come from the first record and b goes with
  // the second, while the cut record's "never flushed" is ignored.
  EXPECT_EQ(DiskStore(folder.path()).load(), expected) << "a record cut short is not read";
  DiskStore restarted(folder.path());
  restarted.commit(std::vector<StoreChange>{{"d", "4"}});
  fs::remove(folder / "journal");
  // With the journal deleted by hand, these values come from the key files alone, so the restarted
  // store must have written the journal's batches into them.
  auto files = DiskStore(folder.path()).load();
  EXPECT_EQ(files.at("a"), "new");
  EXPECT_EQ(files.at("c"), "made");
  EXPECT_FALSE(files.contains("b"));
}

TEST(DiskStore, ASingleWriteAfterABatchIsNotUndoneByTheJournal) {
  TempFolder folder;
  DiskStore store(folder.path());
  store.commit(std::vector<StoreChange>{{"k", "from the batch"}});
  store.set("k", "single");
  EXPECT_EQ(DiskStore(folder.path()).load().at("k"), "single");
  // A single set flushes the batch's files and empties the journal first, so a replay cannot undo
  // it.
  EXPECT_EQ(fs::file_size(folder / "journal"), 0u) << "the files were flushed and the journal emptied first";
}

TEST(DiskStore, TheJournalIsEmptiedOnceItPassesItsLimit) {
  TempFolder folder;
  DiskStore store(folder.path());
  const std::string value(64 * 1024, 'v');
  std::size_t appended = 0;
  // Commits 64 KiB values to k0, k1 and k2 until the summed record sizes reach kCheckpointBytes.
  for (int i = 0; appended < DiskStore::kCheckpointBytes; ++i) {
    const std::vector<StoreChange> batch{{"k" + std::to_string(i % 3), value + std::to_string(i)}};
    store.commit(batch);
    appended += journalRecord(batch).size();
  }
  EXPECT_EQ(fs::file_size(folder / "journal"), 0u);
  EXPECT_EQ(DiskStore(folder.path()).load().size(), 3u);
}

// A process killed at any moment of a stream of batches, each setting every key to the same
// round, leaves all keys at one round: a batch is whole or absent.
TEST(DiskStore, AKillDuringAStreamOfBatchesLeavesEachBatchWholeOrAbsent) {
  TempFolder folder;
  constexpr int keys = 5;
  auto batchOf = [](int round) {
    std::vector<StoreChange> batch;
    // Example: key0 in round 50 is "50" followed by 3000 'x'.
    for (int k = 0; k < keys; ++k) batch.push_back({"key" + std::to_string(k), std::to_string(round) + std::string(3000 + k, 'x')});
    return batch;
  };
  DiskStore(folder.path()).commit(batchOf(0));
  ASSERT_TRUE(killWhileWriting(folder.path(), 50, [&](DiskStore& store, int round) { store.commit(batchOf(round)); }));

  const auto loaded = DiskStore(folder.path()).load();
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(keys));
  // The round is the prefix before the first 'x'.
  const std::string round = std::string(loaded.at("key0").as_string()).substr(0, std::string(loaded.at("key0").as_string()).find('x'));
  // Batch 50 finished before the kill, so an earlier round would mean a completed batch was lost.
  EXPECT_GE(std::stoi(round), 50);
  for (const auto& change : batchOf(std::stoi(round))) EXPECT_EQ(std::string(loaded.at(change.key).as_string()), *change.value) << change.key;
}
