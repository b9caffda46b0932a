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

// The embedded boot page loads, asks the core over the bridge what to show and for app.info, shows
// the answer and says so; closing is refused while the kiosk lock is on and goes through once it is off.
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

  // Plays the core: answers what the boot page asks until it logs the version it shows.
  std::thread driver([&] {
    const auto answer = [&](const json::value& request) {
      const auto& method = request.at("method");
      json::value result = nullptr;
      if (method == "device.state")
        result = {{"screen", "PAIRING"}, {"device", nullptr}, {"configured", false}, {"link", nullptr}, {"error", ""}};
      else if (method == "app.info")
        result = {{"version", "9.9.9"}, {"platform", "LINUX"}, {"dataFolder", "/tmp/x"}};
      else if (method == "pairing.defaults")
        result = {{"cloudUrl", "http://127.0.0.1:1"}};
      window.deliver(json::serialize(json::object{{"id", request.at("id")}, {"result", result}}));
    };
    std::size_t answered = 0;
    bool shown = false;
    while (!shown) {
      ASSERT_TRUE(seen.waitFor([&] { return seen.messages.size() > answered; })) << "the page never showed the version";
      json::value request;
      {
        std::lock_guard lock(seen.mutex);
        request = seen.messages[answered++];
      }
      shown = request.at("method") == "app.log" && request.at("params").at("message") == "start page shows version 9.9.9";
      if (!shown) answer(request);
    }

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
