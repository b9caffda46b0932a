#pragma once
// A host that records every command, keeps storage in a map and answers each call later, when
// the test settles it. Commands other than storage answer what `answers` holds for them (null when
// nothing), or fail with the text in `failures`.
#include "base/host_port.h"
#include "support/map_host.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kuvel::test {

struct RecordingHost final : HostPort {
  struct Call {
    std::string name;
    boost::json::object args;
  };
  std::map<std::string, std::string> disk;
  std::map<std::string, boost::json::value> answers;
  std::map<std::string, std::string> failures;
  std::set<std::string> silent; // recorded, never answered
  std::vector<Call> calls;
  std::deque<std::function<void()>> later;

  void call(std::string name, boost::json::object args, Done done) override {
    calls.push_back({name, args});
    if (silent.contains(name)) return;
    later.push_back([this, name, args, done] {
      if (name == "storage_load") {
        boost::json::object all;
        for (const auto& [k, v] : disk) all[k] = v;
        return done(CommandOutcome::success(all));
      }
      applyStorageWrite(disk, name, args);
      if (auto failure = failures.find(name); failure != failures.end()) return done(CommandOutcome::failure(failure->second));
      auto answer = answers.find(name);
      done(CommandOutcome::success(answer != answers.end() ? answer->second : boost::json::value(nullptr)));
    });
  }

  void settle() {
    while (!later.empty()) {
      auto next = std::move(later.front());
      later.pop_front();
      next();
    }
  }

  std::vector<Call> named(const std::string& name) const {
    std::vector<Call> out;
    for (const auto& c : calls) {
      if (c.name == name) out.push_back(c);
    }
    return out;
  }
};

} // namespace kuvel::test
