#pragma once
// The core's key-value store: loaded once from the disk store, read from memory, and written
// through to disk in the order the core made the changes. Changes made in one turn of the core go
// to the host together as one batch (`storage_commit`), which the disk makes durable with one
// flush; while a batch is on its way the next one gathers. A key whose write failed stays ahead of
// the disk in memory and goes out again with the next batch.
#include "base/host_port.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuvel {

class KeyValueStore {
public:
  // Runs when a change has reached the disk (error empty) or failed to (error holds the text).
  using Written = std::function<void(const std::string& error)>;
  // Runs work after the current turn of the core; empty: a batch leaves at once when none is on
  // its way.
  using Defer = std::function<void(std::function<void()>)>;

  explicit KeyValueStore(HostPort& host, Defer defer = {});

  // Reads every stored entry once; `ready` runs when memory holds them.
  void load(std::function<void()> ready);

  std::size_t size() const { return values_.size(); }
  std::optional<std::string> keyAt(std::size_t index) const;
  std::optional<std::string> get(const std::string& key) const;
  std::vector<std::string> keysStartingWith(std::string_view prefix) const;

  // Memory changes at once; the disk follows. A value equal to the one held writes nothing, but
  // `written` still waits for the writes queued before it.
  void set(const std::string& key, std::string value, Written written = {});
  void remove(const std::string& key, Written written = {});
  void clear();

  // Runs once every change made so far is on disk, or with the error of the batch that failed.
  void afterWrites(Written done);

  // `listener` hears the error each time writing goes from working to failing (not again for
  // every failed batch after it). Answers its remover.
  std::function<void()> onWriteFailed(std::function<void(const std::string& error)> listener);

private:
  struct Batch {
    std::map<std::string, std::optional<std::string>> changes; // nothing: remove
    std::vector<Written> waiting;
  };

  void change(const std::string& key, std::optional<std::string> value, Written written);
  void schedule();
  void send();
  void finish(const std::string& error);
  // Drops the holes and older places of keys set again from `order_`.
  void compactOrder() const;

  HostPort& host_;
  Defer defer_;
  // Keys in insertion order, with stale places (removed keys, keys removed and set again) until
  // the order is read by position or has grown to twice the keys.
  mutable std::vector<std::string> order_;
  mutable bool orderStale_ = false;
  std::unordered_map<std::string, std::string> values_;
  Batch next_;
  Batch inFlight_;
  bool writing_ = false;
  bool finishing_ = false;
  bool scheduled_ = false;
  bool failing_ = false;
  std::set<std::string> unwritten_; // keys whose last batch failed (their memory is ahead)
  std::map<int, std::function<void(const std::string&)>> failureListeners_;
  int nextListener_ = 0;
};

} // namespace kuvel
