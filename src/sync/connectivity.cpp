/*
 * Tracks hub and cloud reachability from consecutive results and derives the operating mode from
 * them. Listeners are notified only when the mode changes.
 */
#include "sync/connectivity.h"

namespace kuvel::sync {

const char* modeName(Mode mode) {
  switch (mode) {
  case Mode::NORMAL: return "NORMAL";
  case Mode::HUB_ONLY: return "HUB_ONLY";
  case Mode::CLOUD_DIRECT: return "CLOUD_DIRECT";
  case Mode::STANDALONE: return "STANDALONE";
  }
  // Fallback for a value outside the enumerators.
  return "STANDALONE";
}

ConnectivityTracker::ConnectivityTracker(Settings settings) : settings_(std::move(settings)) {
  // A hub counts as up from the start when one is configured; the cloud side starts up through
  // Health's default.
  hub_.up = !settings_.hubUrl.empty();
  recompute();
}

Upstream ConnectivityTracker::upstream() const {
  switch (mode_) {
  case Mode::NORMAL:
  case Mode::HUB_ONLY: return {Upstream::Kind::HUB, settings_.hubUrl};
  case Mode::CLOUD_DIRECT: return {Upstream::Kind::CLOUD, settings_.cloudUrl};
  case Mode::STANDALONE: break;
  }
  return {};
}

// With the defaults, three failures in a row mark a side down and two successes mark it up again.
// A single opposite result resets the streak.
void ConnectivityTracker::record(Health& health, bool ok) const {
  if (ok) {
    ++health.oks;
    health.fails = 0;
    if (!health.up && health.oks >= settings_.recoverThreshold) health.up = true;
  } else {
    ++health.fails;
    health.oks = 0;
    if (health.up && health.fails >= settings_.failThreshold) health.up = false;
  }
}

void ConnectivityTracker::reportHub(bool ok, std::optional<bool> cloudConnected) {
  record(hub_, ok);
  // The cloud flag is taken only from a successful hub report that carries it.
  if (ok && cloudConnected) cloudConnected_ = *cloudConnected;
  recompute();
}

void ConnectivityTracker::reportCloud(bool ok) {
  record(cloud_, ok);
  recompute();
}

void ConnectivityTracker::recompute() {
  Mode next;
  // A reachable hub decides between NORMAL and HUB_ONLY. Without one, the direct cloud path is
  // used only when it is enabled and up.
  if (!settings_.hubUrl.empty() && hub_.up) {
    next = cloudConnected_ ? Mode::NORMAL : Mode::HUB_ONLY;
  } else {
    next = settings_.cloudDirect && cloud_.up ? Mode::CLOUD_DIRECT : Mode::STANDALONE;
  }
  if (next == mode_) return;
  mode_ = next;
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(mode_);
}

std::function<void()> ConnectivityTracker::onChange(Listener listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return [this, id] { listeners_.erase(id); };
}

} // namespace kuvel::sync
