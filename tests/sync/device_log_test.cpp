/*
 * Checks that DeviceLog holds at most 1000 entries and picks which one to drop, and that its
 * entries survive a restart through a KeyValueStore backed by MapHost.
 */
#include "sync/device_log.h"

#include "base/instant.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;

TEST(DeviceLog, WhenFullTheOldestEntryOfTheLowestLevelGoes) {
  test::MapHost host;
  KeyValueStore store(host);
  DeviceLog log(store, "pos:pos-1:logs");
  const auto at = *parseInstant("2026-12-12T12:00:00Z");
  log.add(LogLevel::Warn, "disk nearly full", std::nullopt, at);
  log.add(LogLevel::Debug, "first debug", std::nullopt, at);
  // Warn, a debug, 997 infos and a second debug make exactly 1000, so the error entry is the first
  // to overflow.
  for (int i = 0; i < 997; ++i) log.add(LogLevel::Info, "info " + std::to_string(i), std::nullopt, at);
  log.add(LogLevel::Debug, "second debug", std::nullopt, at);
  EXPECT_EQ(log.size(), 1000u);
  log.add(LogLevel::Error, "the 1001st", boost::json::object{{"kind", "PAYMENT"}}, at);
  EXPECT_EQ(log.size(), 1000u);
  const auto all = log.pending(1000);
  EXPECT_EQ(all[0].message, "disk nearly full");
  // The lowest level present is Debug, so its oldest entry goes, while the older Warn entry stays.
  EXPECT_EQ(all[1].message, "info 0") << "the first debug entry went, not the oldest entry";
  EXPECT_EQ(all[998].message, "second debug");
  EXPECT_EQ(all[999].message, "the 1001st");
}

TEST(DeviceLog, KeepsItsEntriesAcrossARestartAndForgetsSentOnes) {
  test::MapHost host;
  std::vector<std::string> ids;
  {
    KeyValueStore store(host);
    DeviceLog log(store);
    for (int i = 0; i < 3; ++i) log.add(LogLevel::Info, std::string(600, 'x'), std::nullopt, *parseInstant("2026-12-12T12:00:00Z"));
    for (const auto& e : log.pending(2)) ids.push_back(e.id);
    log.remove(ids);
    // Settling writes out the adds and the removal of the two oldest. The second store loads the
    // same disk map and sees only the third entry.
    host.settle();
  }
  KeyValueStore store(host);
  store.load({});
  host.settle();
  DeviceLog restarted(store);
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_EQ(restarted.pending()[0].message.size(), 500u) << "messages keep their first 500 characters";
  // The time read back carries milliseconds, though the input had none.
  EXPECT_EQ(restarted.pending()[0].occurredAt, "2026-12-12T12:00:00.000Z");
}
