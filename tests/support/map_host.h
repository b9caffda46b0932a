#pragma once
// A host whose disk is a map, answering each storage call later, as the core thread would, until
// the test settles it.
#include "base/host_port.h"

#include <boost/json/serialize.hpp>

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace kuvel::test {

// What a storage write does to a disk held as a map.
inline void applyStorageWrite(std::map<std::string, std::string>& disk, const std::string& name, const boost::json::object& args) {
  auto apply = [&disk](const boost::json::object& change, bool remove) {
    const std::string key(change.at("key").as_string());
    const auto* value = change.if_contains("value");
    if (remove || !value || value->is_null()) disk.erase(key);
    else disk[key] = std::string(value->as_string());
  };
  if (name == "storage_commit") {
    for (const auto& change : args.at("changes").as_array()) apply(change.as_object(), false);
  } else if (name == "storage_set" || name == "storage_remove") {
    apply(args, name == "storage_remove");
  }
}

struct MapHost final : HostPort {
  std::map<std::string, std::string> disk;
  std::deque<std::function<void()>> later;
  bool failWrites = false;          // writes answer "disk full" and change nothing
  std::size_t lastWriteBytes = 0;   // the size of the newest write's arguments

  void call(std::string name, boost::json::object args, Done done) override {
    if (name != "storage_load") lastWriteBytes = boost::json::serialize(args).size();
    later.push_back([this, name, args, done] {
      if (name == "storage_load") {
        boost::json::object all;
        for (const auto& [k, v] : disk) all[k] = v;
        return done(CommandOutcome::success(all));
      }
      if (failWrites) return done(CommandOutcome::failure("disk full"));
      applyStorageWrite(disk, name, args);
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
