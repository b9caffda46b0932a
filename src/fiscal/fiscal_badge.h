#pragma once
// The counter's header badge for its fiscal device: the wired register as the hardware bridge
// reports it, or the Pavo terminal as a ping through the hub finds it, read every 20 seconds. A
// counter without either shows no badge.
#include "base/clock.h"
#include "fiscal/bridge_client.h"
#include "fiscal/pavo_link.h"

#include <boost/describe/enum.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuvel::fiscal {

enum class BadgeLevel { GOOD, WARNING, BAD };
BOOST_DESCRIBE_ENUM(BadgeLevel, GOOD, WARNING, BAD)

struct FiscalBadge {
  std::string text;
  BadgeLevel level = BadgeLevel::GOOD;
  std::string tooltip;
  bool operator==(const FiscalBadge&) const = default;
};

// "Z raporu alınmalı", "Yazarkasa bağlı", "Yazarkasada kağıt yok", "Yazarkasa bağlı değil", or
// "Yazarkasa bağlantı programı kapalı" when the bridge cannot be reached.
FiscalBadge bridgeBadge(const BridgeAnswer& info);
// "Pavo bağlı", "Pavo eşleşmemiş", or the failure text; host and port as the tooltip.
FiscalBadge pavoBadge(const PavoTextAnswer& ping, const PavoTerminal& terminal);

inline constexpr Millis kFiscalBadgePoll{20'000};

class FiscalBadgePoller {
public:
  // One reading of the device, answered exactly once.
  using Read = std::function<void(std::function<void(FiscalBadge)>)>;

  FiscalBadgePoller(Read read, Scheduler& scheduler, std::function<void(const FiscalBadge&)> changed);
  ~FiscalBadgePoller();
  FiscalBadgePoller(const FiscalBadgePoller&) = delete;
  FiscalBadgePoller& operator=(const FiscalBadgePoller&) = delete;

  // Reads now and every 20 seconds, one reading at a time.
  void start();
  // Nothing until the first reading came back.
  const std::optional<FiscalBadge>& current() const { return current_; }

private:
  void poll();

  Read read_;
  Scheduler& scheduler_;
  std::function<void(const FiscalBadge&)> changed_;
  std::optional<FiscalBadge> current_;
  std::optional<Scheduler::TimerId> timer_;
  bool reading_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::fiscal
