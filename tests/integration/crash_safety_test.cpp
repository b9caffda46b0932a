// A device process killed with SIGKILL at random moments while it rings up 500 sales, and started
// again on the same folder each time: the hub ends with every event the device reported as done,
// each exactly once, and with the device's numbers unbroken.
#include "support/devhub_fixture.h"
#include "support/run_program.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

using namespace kuvel;

namespace {

constexpr int kSales = 500;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> list;
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

} // namespace

TEST(CrashSafety, EverySaleReportedDoneReachesTheHubExactlyOnce) {
  test::Hub hub;
  test::Device pos(hub, "POS");
  test::TempFolder deviceFolder;
  const auto keyFile = deviceFolder / "key";
  std::ofstream(keyFile, std::ios::binary).write(reinterpret_cast<const char*>(pos.keys.privatePkcs8.data()),
                                                 static_cast<std::streamsize>(pos.keys.privatePkcs8.size()));

  auto work = boost::asio::make_work_guard(hub.io);
  std::thread hubThread([&] { hub.io.run(); });

  std::set<std::string> reported;
  std::mt19937 random(20261213);
  int kills = 0;
  bool drained = false;
  for (int start = 0; start < 200 && !drained; ++start) {
    test::RunningProgram device({SALE_DEVICE, (deviceFolder / "data").string(), hub.base, pos.id, keyFile.string(), std::to_string(kSales)});
    ASSERT_TRUE(device.started());
    // Killed after a random number of reported sales (0: while it is still starting), until it has
    // been killed 30 times; then it may finish.
    const int killAfter = kills < 30 ? std::uniform_int_distribution<int>(0, 24)(random) : -1;
    for (int lines = 0;; ++lines) {
      // Reports the device wrote before the kill and the test had not read yet still count.
      if (lines == killAfter) {
        device.kill();
        ++kills;
      }
      const auto line = device.readLine();
      if (!line) break;
      const auto fields = words(*line);
      if (fields.size() > 1 && fields[0] == "done") reported.insert(fields.begin() + 1, fields.end());
      if (*line == "drained") drained = true;
      ASSERT_NE(*line, "stuck") << "the hub keeps refusing what the device holds";
    }
    device.wait();
  }
  work.reset();
  boost::asio::post(hub.io, [&] { hub.server.close(); });
  hubThread.join();

  ASSERT_TRUE(drained) << "the device finished its sales and emptied its outbox";
  EXPECT_GE(kills, 20) << "most of the sales were made by a process that was later killed";
  std::map<std::string, int> onHub;
  std::vector<std::int64_t> deviceSeqs;
  for (const auto& stored : hub.store.eventsAfter(0, 1'000'000)) {
    const auto event = events::Event::received(stored.json);
    ASSERT_TRUE(event);
    ++onHub[event->envelope().id];
    deviceSeqs.push_back(event->envelope().deviceSeq);
  }
  for (const auto& id : reported) EXPECT_EQ(onHub[id], 1) << "event " << id << " reported done";
  for (const auto& [id, count] : onHub) EXPECT_EQ(count, 1) << id;
  ASSERT_EQ(deviceSeqs.size(), 2u * kSales) << "every sale has its two events, the ones cut short finished after the restart";
  for (std::size_t i = 0; i < deviceSeqs.size(); ++i) EXPECT_EQ(deviceSeqs[i], static_cast<std::int64_t>(i) + 1);
  EXPECT_GE(reported.size(), 2u * kSales - 2 * 30) << "a kill can only lose the report of the sale it cut short";
}
