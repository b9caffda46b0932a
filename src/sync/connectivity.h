#pragma once
// Whether the hub (and through it the cloud) can be reached. Three failures in a row mark a side
// down, two successes in a row bring it back.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kuvel::sync {

enum class Mode { NORMAL, HUB_ONLY, CLOUD_DIRECT, STANDALONE };
const char* modeName(Mode mode);

struct Upstream {
  enum class Kind { HUB, CLOUD, NONE };
  Kind kind = Kind::NONE;
  std::string url;
  bool operator==(const Upstream&) const = default;
};

class ConnectivityTracker {
public:
  struct Settings {
    std::string hubUrl;   // empty: no hub configured
    std::string cloudUrl; // the cloud endpoint for cloud-direct operation
    bool cloudDirect = false;
    int failThreshold = 3;
    int recoverThreshold = 2;
  };
  using Listener = std::function<void(Mode)>;

  explicit ConnectivityTracker(Settings settings);

  Mode mode() const { return mode_; }
  Upstream upstream() const;
  void reportHub(bool ok, std::optional<bool> cloudConnected = std::nullopt);
  void reportCloud(bool ok);
  std::function<void()> onChange(Listener listener);

private:
  struct Health {
    bool up = true;
    int fails = 0;
    int oks = 0;
  };
  void record(Health& health, bool ok) const;
  void recompute();

  Settings settings_;
  Health hub_;
  Health cloud_;
  bool cloudConnected_ = true;
  Mode mode_ = Mode::STANDALONE;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t nextListener_ = 1;
};

} // namespace kuvel::sync
