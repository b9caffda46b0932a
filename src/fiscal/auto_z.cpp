/*
 * Runs a counter's automatic Z on a repeating timer. Each check finds whether the store-local
 * clock is inside the hour that starts at the configured time. It then compares that window's
 * start date with the one kept in the store, so each window runs at most once. A run prints the Z,
 * sends it to the hub or queues it, and has the hub print the day-end report. running_ prevents
 * overlapping runs, and alive_ makes callbacks that outlive the object do nothing.
 */
#include "fiscal/auto_z.h"

#include "base/time_zone.h"
#include "events/business_date.h"
#include "fiscal/z_hub.h"

#include <cstdio>

namespace kuvel::fiscal {
namespace json = boost::json;

namespace {

constexpr int kWindowMinutes = 60;
constexpr int kMinutesPerDay = 24 * 60;

std::string dateText(const LocalDateTime& local) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", local.year, local.month, local.day);
  return text;
}

// The local date on which the window that holds `now` began, or nothing outside every window. A
// window that runs past midnight belongs to the day it began, so it is taken once.
std::optional<std::string> windowDate(TimePoint now, int startMinute) {
  const auto local = toLocal(now, storeTimeZone);
  if (!local) return std::nullopt;
  // Counts minutes since the window's start and wraps past midnight. With start 23:30 (1410) and
  // local 00:10 (10), (10 - 1410 + 1440) % 1440 = 40, which is inside the window, and the date is
  // read 40 minutes back, on the previous day.
  const int intoWindow = (local->minuteOfDay - startMinute + kMinutesPerDay) % kMinutesPerDay;
  if (intoWindow >= kWindowMinutes) return std::nullopt;
  const auto began = toLocal(now - std::chrono::minutes(intoWindow), storeTimeZone);
  return began ? std::optional(dateText(*began)) : std::nullopt;
}

} // namespace

AutoZSettings readAutoZSettings(const json::value& autoZ) {
  AutoZSettings settings;
  // Only a stored true enables it; the time is kept only when parseClockTime accepts it, otherwise
  // the default stays.
  settings.enabled = booleanAt(autoZ, "enabled") == true;
  if (auto time = textAt(autoZ, "time"); time && parseClockTime(*time)) settings.time = *time;
  return settings;
}

// parts_ is declared before hub_, so it is already built when hub_ reads it.
AutoZ::AutoZ(Parts parts) : parts_(std::move(parts)), hub_(parts_.hub) {}

AutoZ::~AutoZ() { stop(); }

void AutoZ::start() {
  // A second start while a timer is pending adds no second timer.
  if (!timer_) schedule();
}

void AutoZ::stop() {
  if (timer_) parts_.scheduler.cancel(*timer_);
  timer_.reset();
}

void AutoZ::schedule() {
  timer_ = parts_.scheduler.after(kAutoZInterval, [this] {
    // The fired timer is forgotten, and a fresh one is set after the check, so checks repeat every
    // kAutoZInterval.
    timer_.reset();
    check();
    schedule();
  });
}

void AutoZ::check() {
  const auto settings = parts_.settings();
  if (!settings.enabled || running_) return;
  const auto start = parseClockTime(settings.time);
  if (!start) return;
  const auto window = windowDate(parts_.clock.now(), *start);
  // The stored value is the start date of the last window taken, so a match means this window has
  // already run.
  if (!window || parts_.store.get(lastKey()) == *window) return;
  if (parts_.paymentPending && parts_.paymentPending()) return; // a later tick of the window takes it
  running_ = true;
  // Written first: a Z that fails is not tried again in the same window.
  parts_.store.set(lastKey(), *window);
  run(settings.time);
}

void AutoZ::run(const std::string& time) {
  // Read when the run begins, so the business date does not move while the device prints; empty
  // when none is found.
  const std::string businessDate = events::businessDate(parts_.clock.now()).value_or("");
  std::weak_ptr<bool> alive = alive_;
  parts_.fiscal.printZReport([this, alive, time, businessDate](domain::DeviceResult<domain::ZReportResult> answer) {
    // alive expires when the AutoZ is destroyed, so a late answer touches nothing.
    if (alive.expired()) return;
    if (const auto* failure = std::get_if<domain::DeviceFailure>(&answer))
      return finish(false, "Otomatik Z alınamadı: " + failure->message + ". Raporlar'dan elle alın.");
    const ZResult result = zResultOf(std::get<domain::ZReportResult>(answer), parts_.deviceSerial);
    sendZReport(hub_, parts_.fiscalDeviceId, businessDate, result, [this, alive, time, businessDate, result](HubResult<StoredZ> stored) {
      if (alive.expired()) return;
      if (!stored.ok()) {
        // The Z already exists on the register, so it is kept in the pending queue with its
        // business date instead of being dropped.
        parts_.pending.append({businessDate, result});
        return finish(false, "Otomatik Z " + result.zNo + " alındı; mağaza sunucusuna ulaşılamadı, bağlantı gelince gönderilecek.");
      }
      const DayEndPrint print{businessDate, ReportScope::STORE, "Kasa", stored.value()->id};
      // The print's answer is not inspected; any answer finishes the run as a success.
      printDayEndOnHub(hub_, print, [this, alive, time, zNo = result.zNo](Printed) {
        if (alive.expired()) return;
        finish(true, "Otomatik Z " + zNo + " alındı (" + time + ").");
      });
    });
  });
}

void AutoZ::finish(bool ok, const std::string& text) {
  // Clearing running_ lets a later window start another run.
  running_ = false;
  if (parts_.announce) parts_.announce(ok, text);
}

} // namespace kuvel::fiscal
