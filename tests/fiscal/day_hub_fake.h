#pragma once
// A hub in memory for the fiscal flows: it records what was sent and answers through a function
// the test sets (no answer by default), at once or when released.
#include "base/hub_route.h"

#include <boost/json/parse.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::test {

struct FakeHub {
  struct Request {
    std::string method;
    std::string path;
    boost::json::value body;
  };
  std::vector<Request> requests;
  std::function<std::optional<HubAnswer>(const Request&)> answer = [](const Request&) { return std::nullopt; };
  bool hold = false;
  std::deque<std::function<void()>> held;

  HubSend send() {
    return [this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
      Request request{method, path, body.empty() ? boost::json::value() : boost::json::parse(body)};
      requests.push_back(request);
      auto reply = [this, request, done] { done(answer(request)); };
      if (hold) held.push_back(reply);
      else reply();
    };
  }

  void release() {
    while (!held.empty()) {
      auto next = std::move(held.front());
      held.pop_front();
      next();
    }
  }

  std::vector<Request> sentTo(const std::string& pathStart) const {
    std::vector<Request> found;
    for (const auto& r : requests)
      if (r.path.rfind(pathStart, 0) == 0) found.push_back(r);
    return found;
  }
};

inline HubAnswer ok(boost::json::value body) { return {200, std::move(body)}; }

} // namespace kuvel::test
