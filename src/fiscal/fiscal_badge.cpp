/*
 * Turns a bridge or Pavo answer into a badge, and polls a reading function on the scheduler,
 * reporting only changes.
 */
#include "fiscal/fiscal_badge.h"

#include "base/hub_route.h"

namespace kuvel::fiscal {
namespace json = boost::json;

FiscalBadge bridgeBadge(const BridgeAnswer& info) {
  const auto* body = std::get_if<json::value>(&info);
  if (!body) return {"Yazarkasa bağlantı programı kapalı", BadgeLevel::BAD, std::get<BridgeError>(info).message};
  const bool connected = booleanAt(*body, "Connected").value_or(false);
  // The Z demand is checked only while connected and ahead of the paper check, so it hides a paper
  // warning.
  if (connected && textAt(*body, "EcrState") == "InposEcrZReportRequired")
    return {"Z raporu alınmalı", BadgeLevel::BAD, "Yazarkasa satış yapmadan önce Z raporu istiyor: Raporlar → Z raporu"};
  if (!connected) return {"Yazarkasa bağlı değil", BadgeLevel::WARNING, textAt(*body, "Message").value_or("")};
  const std::string serial = textAt(*body, "SerialNo").value_or("");
  if (!booleanAt(*body, "PaperOk").value_or(false)) return {"Yazarkasada kağıt yok", BadgeLevel::WARNING, serial};
  return {"Yazarkasa bağlı", BadgeLevel::GOOD, serial.empty() ? "kağıt var" : serial + " · kağıt var"};
}

FiscalBadge pavoBadge(const PavoTextAnswer& ping, const PavoTerminal& terminal) {
  const std::string where = terminal.host + ":" + std::to_string(terminal.port);
  if (ping.ok) return {ping.text, BadgeLevel::GOOD, where};
  // An unpaired terminal is a warning; any other failed ping is bad.
  return {ping.text, ping.text == "Pavo eşleşmemiş" ? BadgeLevel::WARNING : BadgeLevel::BAD, where};
}

FiscalBadgePoller::FiscalBadgePoller(Read read, Scheduler& scheduler, std::function<void(const FiscalBadge&)> changed)
    : read_(std::move(read)), scheduler_(scheduler), changed_(std::move(changed)) {}

FiscalBadgePoller::~FiscalBadgePoller() {
  if (timer_) scheduler_.cancel(*timer_);
}

void FiscalBadgePoller::start() {
  if (!timer_) poll();
}

void FiscalBadgePoller::poll() {
  // The next tick is scheduled before reading, so polling goes on even if a reading never answers;
  // a tick that finds a reading in flight is skipped.
  timer_ = scheduler_.after(kFiscalBadgePoll, [this] { poll(); });
  if (reading_) return;
  reading_ = true;
  read_([this, alive = std::weak_ptr<bool>(alive_)](FiscalBadge badge) {
    // alive_ dies with the poller, so an answer arriving after destruction is dropped instead of
    // touching freed members.
    if (!alive.lock()) return;
    reading_ = false;
    // changed_ fires only when the new badge differs from the current one.
    if (current_ == badge) return;
    current_ = std::move(badge);
    if (changed_) changed_(*current_);
  });
}

} // namespace kuvel::fiscal
