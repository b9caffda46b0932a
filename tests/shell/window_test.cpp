#include "shell/window.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kuvel::shell;
namespace json = boost::json;

namespace {

// What the window's thread reports, waited for from the test's driving thread.
struct Observed {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<json::value> messages;
  int closeRequests = 0;
  bool locked = true;
  bool runEnded = false;

  template <class Condition> bool waitFor(Condition condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), condition);
  }
};

} // namespace

// The embedded start page loads, asks the core for app.info over the bridge, shows the answer and
// says so; closing is refused while the kiosk lock is on and goes through once it is off.
TEST(Window, PageTalksOverTheBridgeAndTheCloseGuardHoldsWhileLocked) {
  Observed seen;
  Window window({[&](std::string text) {
                   std::lock_guard lock(seen.mutex);
                   seen.messages.push_back(json::parse(text));
                   seen.changed.notify_all();
                 },
                 [&] {
                   std::lock_guard lock(seen.mutex);
                   ++seen.closeRequests;
                   seen.changed.notify_all();
                   return !seen.locked;
                 }});

  std::thread driver([&] {
    ASSERT_TRUE(seen.waitFor([&] { return !seen.messages.empty(); })) << "the page never called the bridge";
    const json::value request = seen.messages.front();
    EXPECT_EQ(request.at("method"), "app.info");
    window.deliver(json::serialize(json::object{
        {"id", request.at("id")}, {"result", {{"version", "9.9.9"}, {"platform", "LINUX"}, {"dataFolder", "/tmp/x"}}}}));
    ASSERT_TRUE(seen.waitFor([&] { return seen.messages.size() >= 2; })) << "the page never showed the answer";
    EXPECT_EQ(seen.messages[1].at("method"), "app.log");
    EXPECT_EQ(seen.messages[1].at("params").at("message"), "start page shows version 9.9.9");

    window.close();
    ASSERT_TRUE(seen.waitFor([&] { return seen.closeRequests == 1; }));
    {
      std::lock_guard lock(seen.mutex);
      EXPECT_FALSE(seen.runEnded) << "the window closed although the kiosk lock was on";
      seen.locked = false;
    }
    window.close();
  });
  const int code = window.run();
  {
    std::lock_guard lock(seen.mutex);
    seen.runEnded = true;
  }
  driver.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.closeRequests, 2);
}
