#pragma once
// The counter's strip of wireless-terminal orders: every 5 seconds it reads the results, books
// paid orders at once (AUTO) or after the cashier confirms them (CONFIRM), raises a notice for
// each check paid twice, and keeps what could not be booked until staff retry or remove it.
#include "base/clock.h"
#include "fiscal/tsm_link.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kuvel::fiscal {

struct TsmNotice {
  bool ok = true; // false: a problem
  std::string text;
  bool operator==(const TsmNotice&) const = default;
};

inline constexpr Millis kTsmPollInterval{5000};

// "Fiş {receiptNo} · Z {zNo}", with " · EKÜ {ekuNo}" when there is one; empty without a receipt.
std::string tsmReceiptLine(const domain::TsmPayments& read);
// The payments as "Akbank kart 120,50 ₺ + Nakit 10,00 ₺"; the total when none could be read.
std::string tsmPaymentsText(const domain::TsmPayments& read, std::int64_t totalMinor);

class TsmPoller {
public:
  struct Parts {
    TsmLink& link;
    Scheduler& scheduler;
    std::function<void(const TsmNotice&)> notify;
    std::function<void()> flushOutbox; // after a booking, so the payment leaves at once
  };

  explicit TsmPoller(Parts parts);
  ~TsmPoller();
  TsmPoller(const TsmPoller&) = delete;
  TsmPoller& operator=(const TsmPoller&) = delete;

  // Polls every 5 seconds while started and the mode is not OFF.
  void start();
  void stop();
  void poll();

  // The strip.
  bool visible() const;
  std::string summary() const;
  const TsmResults& latest() const { return latest_; }
  const std::map<std::string, std::string>& failed() const { return failed_; } // check id → reason
  bool postponed(const std::string& checkId) const { return postponed_.contains(checkId); }
  // CONFIRM: the paid order to ask about, the first neither failed nor postponed.
  std::optional<TsmPaid> confirmation() const;
  // The cashier's actions answer their notice instead of raising it.
  using NoticeDone = std::function<void(TsmNotice)>;
  TsmNotice confirm(const std::string& checkId); // "Doğru, adisyonu kapat" and "Adisyonu kapat"
  void postpone(const std::string& checkId);     // "Sonra"
  void retry(const std::string& checkId);        // "Tekrar dene": the next poll tries it again
  void remove(const std::string& checkId, NoticeDone done);   // "Listeden kaldır"
  void withdraw(const std::string& checkId, NoticeDone done); // "Geri al" of an order still open
  void resolveExtra(const std::string& id, const std::string& note, NoticeDone done);

private:
  void schedule();
  void take(TsmResults results);
  TsmNotice applyPaid(const TsmPaid& paid);
  const TsmPaid* paidOrder(const std::string& checkId) const;
  std::string nameOf(const std::string& checkId) const;

  Parts parts_;
  std::optional<Scheduler::TimerId> timer_;
  bool polling_ = false;
  TsmResults latest_;
  std::map<std::string, std::string> failed_;
  std::set<std::string> postponed_;
  std::set<std::string> applying_;
  std::set<std::string> seenExtras_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::fiscal
