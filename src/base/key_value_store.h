#pragma once
// The core's key-value store: loaded once from the disk store, read from memory, and written
// through to disk one write at a time, in the order the core made the changes.
#include "base/host_port.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuvel {

class KeyValueStore {
public:
  // Runs when a change has reached the disk (error empty) or failed to (error holds the text).
  using Written = std::function<void(const std::string& error)>;

  explicit KeyValueStore(HostPort& host);

  // Reads every stored entry once; `ready` runs when memory holds them.
  void load(std::function<void()> ready);

  std::size_t size() const { return order_.size(); }
  std::optional<std::string> keyAt(std::size_t index) const;
  std::optional<std::string> get(const std::string& key) const;

  // Memory changes at once; the disk follows in order. A value equal to the one held writes
  // nothing, but `written` still waits for the writes queued before it.
  void set(const std::string& key, std::string value, Written written = {});
  void remove(const std::string& key, Written written = {});
  void clear();

  // Runs after every failed write, besides that write's own `written`.
  std::function<void(const std::string& key, const std::string& error)> onWriteFailed;

private:
  struct Write {
    std::string command; // "storage_set", "storage_remove", or empty for a wait only
    std::string key;
    std::string value;
    Written written;
  };

  void enqueue(Write write);
  void startNext();
  void finish(const std::string& error);

  HostPort& host_;
  std::vector<std::string> order_;
  std::unordered_map<std::string, std::string> values_;
  std::deque<Write> queue_;
  bool writing_ = false;
};

} // namespace kuvel
