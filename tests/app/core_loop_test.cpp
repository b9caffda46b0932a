/*
 * Checks that the core loop survives a method whose work throws on a later io_context turn. The
 * request that started that work is answered INTERNAL. The error log names the exception text, the
 * method and the request id. A request queued behind the throw is still answered.
 */
#include "app/core_loop.h"

#include "api/screen_api.h"
#include "base/log.h"

#include <boost/asio/post.hpp>
#include <algorithm>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kuvel;
namespace asio = boost::asio;
namespace json = boost::json;

// A method that fails on a later turn of the core: the screen is answered INTERNAL, the log names
// the method and the request, and the core keeps serving the next request.
TEST(CoreLoop, AHandlerThatThrowsOnALaterTurnIsAnsweredAndTheCoreGoesOn) {
  asio::io_context io;
  api::ScreenApi api;
  api.add("later.broken", [&io](const json::object&, api::Reply reply) {
    // The handler returns without replying. The throw comes from a task it posted, so the test
    // expects runCore to tie that exception back to request 9.
    asio::post(io, [reply] { throw std::runtime_error("lost the check"); });
  });
  api.add("echo", [](const json::object& params, api::Reply reply) { reply.result(params); });
  std::vector<json::value> received;
  const auto screen = api.connect([&](std::string text) {
    received.push_back(json::parse(text));
    if (received.size() == 2) io.stop();
  });
  std::vector<std::string> logged;
  setLogSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) logged.emplace_back(line);
  });

  asio::post(io, [&] { api.receive(screen, R"({"id":9,"method":"later.broken"})"); });
  asio::post(io, [&] {
    // Queue order: receiving 9 posts the throwing task, then this outer task posts request 10
    // behind it, so echo runs only after the throw.
    asio::post(io, [&] { api.receive(screen, R"({"id":10,"method":"echo","params":{"still":"here"}})"); });
  });
  app::runCore(io);
  setLogSink({});

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], json::parse(R"({"id":9,"error":{"code":"INTERNAL","message":"beklenmeyen bir hata oluştu"}})"));
  EXPECT_EQ(received[1], json::parse(R"({"id":10,"result":{"still":"here"}})"));
  auto mentions = [&](std::string_view text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(mentions("lost the check"));
  EXPECT_TRUE(mentions("method later.broken (request 9)"));
}
