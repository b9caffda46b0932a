#pragma once
// A host whose disk is a map, answering each storage call later, as the core thread would, until
// the test settles it.
#include "base/host_port.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace kuvel::test {

struct MapHost final : HostPort {
  std::map<std::string, std::string> disk;
  std::deque<std::function<void()>> later;
  bool failWrites = false; // writes answer "disk full" and change nothing

  void call(std::string name, boost::json::object args, Done done) override {
    later.push_back([this, name, args, done] {
      if (name == "storage_load") {
        boost::json::object all;
        for (const auto& [k, v] : disk) all[k] = v;
        return done(CommandOutcome::success(all));
      }
      if (failWrites) return done(CommandOutcome::failure("disk full"));
      const std::string key(args.at("key").as_string());
      if (name == "storage_set") disk[key] = std::string(args.at("value").as_string());
      if (name == "storage_remove") disk.erase(key);
      done(CommandOutcome::success(nullptr));
    });
  }

  void settle() {
    while (!later.empty()) {
      auto next = std::move(later.front());
      later.pop_front();
      next();
    }
  }
};

} // namespace kuvel::test
