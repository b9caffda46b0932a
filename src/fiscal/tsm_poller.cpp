/*
 * Polls a terminal link on a repeating scheduler timer, keeps the latest results, and books paid
 * orders either by itself in AUTO mode or through the cashier's calls in CONFIRM mode. take()
 * stores each poll's snapshot, raises one notice per new double-payment id, and in AUTO runs
 * applyPaid for each paid order that is neither failed nor being applied. applyPaid records
 * failures in failed_ and drops booked or already-paid orders from latest_.paid. The cashier
 * actions edit the same sets and lists; remove, withdraw and resolveExtra do so only after the
 * link answers. Asynchronous callbacks hold a weak_ptr to alive_ and return early once the poller
 * is gone.
 */
#include "fiscal/tsm_poller.h"

#include "base/money_text.h"

namespace kuvel::fiscal {

std::string tsmReceiptLine(const domain::TsmPayments& read) {
  // Without a receipt the line is empty, so callers can test empty() before showing it.
  if (!read.receipt) return "";
  std::string line = "Fiş " + read.receipt->receiptNo + " · Z " + read.receipt->zNo;
  if (read.receipt->ekuNo) line += " · EKÜ " + *read.receipt->ekuNo;
  return line;
}

std::string tsmPaymentsText(const domain::TsmPayments& read, std::int64_t totalMinor) {
  // With no payment read, the total alone is shown, formatted from minor units.
  if (read.payments.empty()) return formatMoney(totalMinor);
  std::string text;
  // The separator goes only before the second and later payments, so two payments give "A + B".
  for (const auto& payment : read.payments) text += (text.empty() ? "" : " + ") + domain::describePayment(payment);
  return text;
}

TsmPoller::TsmPoller(Parts parts) : parts_(std::move(parts)) {}

// Cancels any pending timer, so its callback, which captures this, cannot run after destruction.
TsmPoller::~TsmPoller() { stop(); }

void TsmPoller::start() {
  // A set timer_ means a tick is already scheduled, so a second start does not begin a second
  // timer chain.
  if (!timer_) schedule();
}

void TsmPoller::stop() {
  if (timer_) parts_.scheduler.cancel(*timer_);
  timer_.reset();
}

void TsmPoller::schedule() {
  timer_ = parts_.scheduler.after(kTsmPollInterval, [this] {
    // The timer has fired, so its id is cleared before poll, and schedule sets the next one; each
    // firing reschedules until stop.
    timer_.reset();
    poll();
    schedule();
  });
}

void TsmPoller::poll() {
  // Skips while an earlier request is unanswered, so slow answers never stack. In OFF mode the
  // timer keeps firing but nothing is asked.
  if (polling_ || parts_.link.mode() == TsmMode::OFF) return;
  polling_ = true;
  std::weak_ptr<bool> alive = alive_;
  parts_.link.results([this, alive](std::optional<TsmResults> results) {
    if (alive.expired()) return;
    // Cleared even when the read failed, so the next tick asks again; on failure the previous
    // latest_ stays as it was.
    polling_ = false;
    if (results) take(std::move(*results));
  });
}

void TsmPoller::take(TsmResults results) {
  // The whole snapshot is replaced, so an order applyPaid dropped locally comes back if the link
  // still reports it.
  latest_ = std::move(results);
  for (const auto& extra : latest_.extras) {
    // seenExtras_ is never cleared, so each extra id is announced once for the poller's lifetime,
    // even if it reappears.
    if (!seenExtras_.insert(extra.id).second) continue;
    parts_.notify({false, extra.name + " iki kez ödendi: " + extra.deviceSerial.value_or("cihaz") + " üzerindeki ikinci ödemeyi (" +
                              tsmPaymentsText(extra.read, extra.totalMinor) + ") o cihazda iade edin."});
  }
  // Extras are announced in every mode, but booking happens here only in AUTO; CONFIRM books
  // through confirmation() and confirm().
  if (parts_.link.mode() != TsmMode::AUTO) return;
  const auto paid = latest_.paid; // booking may change the strip
  // Iterating the copy keeps the loop valid while applyPaid erases from latest_.paid. Failed
  // checks wait until retry clears them.
  for (const auto& order : paid)
    if (!failed_.contains(order.checkId) && !applying_.contains(order.checkId)) parts_.notify(applyPaid(order));
}

TsmNotice TsmPoller::applyPaid(const TsmPaid& paid) {
  // Marks the check during the link call, so confirm refuses it and take skips it.
  applying_.insert(paid.checkId);
  const auto outcome = parts_.link.apply(paid.checkId, paid.result);
  applying_.erase(paid.checkId);
  // Any outcome ends a postponement; a check that failed is then held in failed_ instead.
  postponed_.erase(paid.checkId);
  TsmNotice notice;
  switch (outcome.kind) {
  case TsmApplyOutcome::Kind::APPLIED:
    failed_.erase(paid.checkId);
    notice = {true, paid.name + " yazarkasada ödendi · " + tsmPaymentsText(paid.read, paid.read.totalMinor)};
    // Called only when the optional callback is set.
    if (parts_.flushOutbox) parts_.flushOutbox();
    break;
  case TsmApplyOutcome::Kind::REFUSED:
    notice = {false, paid.name + ": " + outcome.message};
    // A refusal because the check is already paid is not kept for retry; the entry is dropped
    // below.
    if (!outcome.alreadyPaid()) failed_[paid.checkId] = outcome.message;
    break;
  case TsmApplyOutcome::Kind::ERROR: {
    // Two known codes get a fixed reason; any other code uses the outcome's message.
    const std::string reason = outcome.code == "CHECK_FINAL"       ? "adisyon kasada kapatılmış ya da iptal edilmiş"
                               : outcome.code == "CHECK_NOT_FOUND" ? "adisyon bu mağazada yok"
                                                                   : outcome.message;
    notice = {false, paid.name + ": yazarkasada ödendi ama kasaya işlenemedi (" + reason + ")"};
    // Every error lands in failed_, so AUTO will not try this check again until retry.
    failed_[paid.checkId] = reason;
    break;
  }
  }
  // Only booked or already-paid checks leave the list; failed ones stay so the strip can show
  // them.
  if (outcome.kind == TsmApplyOutcome::Kind::APPLIED || outcome.alreadyPaid())
    std::erase_if(latest_.paid, [&](const TsmPaid& p) { return p.checkId == paid.checkId; });
  return notice;
}

bool TsmPoller::visible() const {
  // OFF hides the strip even when old results remain in latest_.
  return parts_.link.mode() != TsmMode::OFF && (!latest_.waiting.empty() || !latest_.paid.empty() || !latest_.extras.empty());
}

std::string TsmPoller::summary() const {
  // The waiting count is always shown, even at zero; the other parts appear only when non-empty,
  // e.g. "Yazarkasa: 2 bekliyor · 1 ödendi".
  std::string text = "Yazarkasa: " + std::to_string(latest_.waiting.size()) + " bekliyor";
  if (!latest_.paid.empty()) text += " · " + std::to_string(latest_.paid.size()) + " ödendi";
  // failed_ can count checks no longer in latest_.paid, since entries leave it only through
  // APPLIED, retry or remove.
  if (!failed_.empty()) text += " · " + std::to_string(failed_.size()) + " sorunlu";
  if (!latest_.extras.empty()) text += " · " + std::to_string(latest_.extras.size()) + " iki kez ödendi";
  return text;
}

std::optional<TsmPaid> TsmPoller::confirmation() const {
  if (parts_.link.mode() != TsmMode::CONFIRM) return std::nullopt;
  // Returns a copy of the first eligible order in the link's order, so the cashier is asked about
  // one at a time.
  for (const auto& paid : latest_.paid)
    if (!failed_.contains(paid.checkId) && !postponed_.contains(paid.checkId)) return paid;
  return std::nullopt;
}

const TsmPaid* TsmPoller::paidOrder(const std::string& checkId) const {
  // The pointer is valid only until latest_ is replaced or the entry erased.
  for (const auto& paid : latest_.paid)
    if (paid.checkId == checkId) return &paid;
  return nullptr;
}

std::string TsmPoller::nameOf(const std::string& checkId) const {
  if (const auto* paid = paidOrder(checkId)) return paid->name;
  for (const auto& waiting : latest_.waiting)
    if (waiting.checkId == checkId) return waiting.name;
  return "Adisyon";
}

TsmNotice TsmPoller::confirm(const std::string& checkId) {
  const auto* paid = paidOrder(checkId);
  // The order may have been booked or dropped since the cashier saw it.
  if (!paid) return {false, "Bu ödeme artık listede yok."};
  if (applying_.contains(checkId)) return {false, paid->name + " şu anda işleniyor."};
  // Copied first because applyPaid erases the entry that paid points to.
  const TsmPaid order = *paid;
  return applyPaid(order);
}

// Only hides the order from confirmation(); in AUTO, take ignores postponed_ and still books it.
void TsmPoller::postpone(const std::string& checkId) { postponed_.insert(checkId); }

// Only clears the failure; in AUTO the next poll books the check again if the link still reports
// it paid.
void TsmPoller::retry(const std::string& checkId) { failed_.erase(checkId); }

void TsmPoller::remove(const std::string& checkId, NoticeDone done) {
  // The name is taken now, because the entry may be gone when the answer arrives.
  const std::string name = nameOf(checkId);
  std::weak_ptr<bool> alive = alive_;
  parts_.link.dismiss(checkId, [this, alive, checkId, name, done = std::move(done)](bool dismissed) {
    if (alive.expired()) return;
    // When the link did not dismiss it, nothing local changes and the order stays listed.
    if (!dismissed) return done({false, "Mağaza sunucusuna ulaşılamadı; sonra yeniden deneyin."});
    failed_.erase(checkId);
    postponed_.erase(checkId);
    std::erase_if(latest_.paid, [&](const TsmPaid& p) { return p.checkId == checkId; });
    done({true, name + " listeden kaldırıldı."});
  });
}

void TsmPoller::withdraw(const std::string& checkId, NoticeDone done) {
  const std::string name = nameOf(checkId);
  std::weak_ptr<bool> alive = alive_;
  parts_.link.cancel(checkId, [this, alive, checkId, name, done = std::move(done)](TsmAnswer answer) {
    if (alive.expired()) return;
    if (!answer.ok) return done({false, answer.message});
    std::erase_if(latest_.waiting, [&](const TsmWaiting& w) { return w.checkId == checkId; });
    done({true, name + " cihazdan geri alındı."});
  });
}

void TsmPoller::resolveExtra(const std::string& id, const std::string& note, NoticeDone done) {
  std::string name = "Adisyon";
  // The last matching extra wins; an unknown id keeps the default name.
  for (const auto& extra : latest_.extras)
    if (extra.id == id) name = extra.name;
  std::weak_ptr<bool> alive = alive_;
  parts_.link.resolveExtra(id, note, [this, alive, id, name, done = std::move(done)](TsmAnswer answer) {
    if (alive.expired()) return;
    if (!answer.ok) return done({false, answer.message});
    // seenExtras_ keeps the id, so if a later poll reports it again no new notice is raised.
    std::erase_if(latest_.extras, [&](const TsmExtra& e) { return e.id == id; });
    done({true, name + ": ikinci ödeme çözüldü olarak işaretlendi."});
  });
}

} // namespace kuvel::fiscal
