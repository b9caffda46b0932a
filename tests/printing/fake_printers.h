#pragma once
// Printers and a hub that record what they are given and answer as the test scripts them.
#include "printing/hub_print.h"
#include "printing/printer_port.h"

#include <boost/json/object.hpp>

#include <deque>
#include <string>
#include <vector>

namespace kuvel::printing::test {

struct RecordingPrinter final : RawPrinter {
  std::vector<Bytes> sent;
  std::optional<std::string> failWith;
  void send(Bytes bytes, PrintDone done) override {
    sent.push_back(std::move(bytes));
    done(failWith);
  }
};

struct FakeHub final : HubPrintPort {
  struct Post {
    std::string path;
    boost::json::object body;
  };
  std::vector<Post> posts;
  std::deque<std::optional<HubAnswer>> answers; // one per post; none left: 200
  void post(std::string path, boost::json::object body, std::function<void(std::optional<HubAnswer>)> answered) override {
    posts.push_back({std::move(path), std::move(body)});
    std::optional<HubAnswer> answer = HubAnswer{200, boost::json::object{}};
    if (!answers.empty()) {
      answer = std::move(answers.front());
      answers.pop_front();
    }
    answered(std::move(answer));
  }
};

} // namespace kuvel::printing::test
