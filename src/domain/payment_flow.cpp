/*
 * Takes a check's payment from request to recorded outcome through the fiscal device.
 * payWithFiscalDevice gives a shared PaymentFlow its request. run checks the tenders against the
 * payable portion, and the device's capabilities lead to prepare, which builds the sale and emits
 * PAYMENT_STARTED for each tender before callDevice sends it. The answer goes to answered or
 * failedBeforeDevice, or to recoverPayments when the outcome is open, and every path ends in
 * finish, which reports to done_ once. settleApprovedSale and decideRecovery turn a device answer
 * into planned events, so the live path and recovery book an answer the same way.
 */
#include "domain/payment_flow.h"

#include "base/domain_error.h"
#include "base/ids.h"
#include "base/instant.h"
#include "base/money.h"
#include "base/money_text.h"

#include <map>
#include <memory>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// Message for every outcome in which the device may have charged but the payments could not be
// settled.
constexpr const char* kUncertain = "Ödeme sonucu belirsiz; görevli kontrol edecek.";
// Failure reason given to our payments when the device reports other tenders, which are booked as
// new payments instead; recovered looks for it.
constexpr const char* kPaidDifferently = "PAID_DIFFERENTLY_ON_DEVICE";

// The first identifier stands for the whole payment; an empty list gives an empty paymentId.
PaymentOutcome success(std::vector<std::string> ids) {
  PaymentOutcome o;
  o.ok = true;
  o.paymentId = ids.empty() ? "" : ids.front();
  o.paymentIds = std::move(ids);
  return o;
}

// Events are moved out, so the vector holds moved-from events afterwards.
void emitAll(const CheckWriter& writer, std::vector<PlannedEvent>& events) {
  for (auto& e : events) emit(writer, std::move(e));
}

// The billing record sent to the device: the customer's billing data, its address fields filled
// from the delivery address when empty. Nothing without billing data.
std::optional<json::object> billingRecord(const Check& check) {
  if (!check.customer) return std::nullopt;
  const auto* billing = check.customer->if_contains("billing");
  if (!billing || !billing->is_object()) return std::nullopt;
  // Example: billing {city: ""} with address {city: "X", line: "Y"} gives city X and address Y; a
  // billing value that is already filled is never replaced.
  json::object record = billing->as_object();
  const auto* address = check.customer->if_contains("address");
  if (address && address->is_object()) {
    auto fill = [&](const char* to, const char* from) {
      const auto* have = record.if_contains(to);
      const bool empty = !have || have->is_null() || (have->is_string() && have->as_string().empty());
      const auto* value = address->as_object().if_contains(from);
      if (empty && value && value->is_string()) record[to] = value->as_string();
    };
    fill("city", "city");
    fill("district", "district");
    fill("address", "line");
  }
  return record;
}

// Whether `candidate` may have been created after `reference`. Version-7 identifiers begin with their
// creation millisecond; within one millisecond, or for any other form, the order is not known.
bool mayBeLater(const std::string& candidate, const std::string& reference) {
  auto a = uuidBytes(candidate), b = uuidBytes(reference);
  // Answers true, meaning the order is unknown, when either identifier does not parse or is not
  // version 7.
  if (!a || !b || ((*a)[6] >> 4) != 7 || ((*b)[6] >> 4) != 7) return true;
  // Bytes 0 to 5 hold the millisecond timestamp; the candidate counts as possibly later unless its
  // timestamp is strictly smaller, so equal milliseconds give true.
  return !std::lexicographical_compare(a->begin(), a->begin() + 6, b->begin(), b->begin() + 6);
}

std::string amountText(std::int64_t minor) { return formatAmountPlain(minor); }

// One payment attempt, owned through a shared_ptr so that each device callback keeps it alive; its
// members carry state between the asynchronous steps, and finished_ stops done_ from being called
// twice.
class PaymentFlow : public std::enable_shared_from_this<PaymentFlow> {
public:
  PaymentFlow(CheckWriter writer, PaymentRequest request, PaymentDone done)
      : writer_(std::move(writer)), request_(std::move(request)), done_(std::move(done)) {
    // start_ is the base of durationMs in every log entry.
    start_ = now();
  }

  void run() {
    const Check& check = writer_.current();
    checkId_ = check.id;
    try {
      // If the portion cannot be computed, the flow ends before any log entry or event is written.
      portion_ = payablePortion(check, request_.lineIds);
    } catch (const DomainError& e) {
      return fail("DEVICE_ERROR", e.what());
    }
    // Without explicit tenders, the request's single-tender fields form one tender, whose amount
    // defaults to the whole portion.
    if (request_.tenders.empty())
      request_.tenders.push_back(Tender{request_.paymentType, request_.paymentMethodId,
                                        request_.amountMinor.value_or(portion_.amountMinor), request_.tenderedMinor,
                                        request_.provider, std::nullopt});
    // The sum is kept in 128 bits, so several tenders near the int64 limit cannot overflow before
    // the range check.
    Int128 sum = 0;
    for (const auto& t : request_.tenders) {
      // There is one identifier per tender, in tender order; ids_.front() also becomes the sale's
      // transaction id.
      ids_.push_back(nextId(request_.ids));
      sum += t.amountMinor;
    }
    // Nothing is recorded for a tender that could not be charged: no amount, or none at all.
    const bool tendersValid = std::all_of(request_.tenders.begin(), request_.tenders.end(),
                                          [](const Tender& t) { return t.amountMinor > 0 && t.amountMinor <= maxSafeInteger; });
    try {
      if (portion_.rootIds.empty()) throw DomainError("NOTHING_TO_PAY", "ödenecek ürün kalmadı");
      if (!tendersValid || sum > maxSafeInteger) throw DomainError("TENDER_INVALID", kTenderInvalid);
      sum_ = static_cast<std::int64_t>(sum);
      if (sum_ > portion_.amountMinor)
        throw DomainError("TENDERS_DO_NOT_MATCH", "ödemeler (" + amountText(sum_) + ") fişin tutarını (" +
                                                       amountText(portion_.amountMinor) + ") aşıyor");
      // A lone tender for the whole check may pay less than the portion, but several tenders or a
      // chosen set of lines must match it exactly: with a portion of 10000, one tender of 4000
      // passes, 4000+6000 passes, and 4000+5000 fails.
      if ((request_.tenders.size() > 1 || (request_.lineIds && !request_.lineIds->empty())) && sum_ != portion_.amountMinor)
        throw DomainError("TENDERS_DO_NOT_MATCH", "ödemeler (" + amountText(sum_) + ") fişin tutarını (" +
                                                       amountText(portion_.amountMinor) + ") karşılamıyor");
    } catch (const DomainError& e) {
      // Nothing has been recorded yet; the rule's own message is reported as DEVICE_ERROR, and
      // sum_ is still 0 in the log if the range check failed.
      return prepareFailed(e.what());
    }
    // The captured pointer keeps the flow alive until the device answers.
    auto self = shared_from_this();
    request_.fiscal->getCapabilities([self](DeviceResult<FiscalCapabilities> answer) {
      if (auto* failed = std::get_if<DeviceFailure>(&answer)) return self->prepareFailed(kFiscalDeviceUnreachable, failed->message);
      // A throw from prepare is caught by guard; deviceCalled_ is still false, so it ends as
      // DEVICE_ERROR.
      self->guard("DEVICE_ERROR", [&] { self->prepare(std::get<FiscalCapabilities>(answer)); });
    });
  }

private:
  // request_.clock, when set, replaces the system clock for every timestamp, including the
  // durations.
  TimePoint now() const { return request_.clock ? request_.clock->now() : std::chrono::system_clock::now(); }

  void prepare(const FiscalCapabilities& caps) {
    try {
      // Several tenders on one receipt need the device's mixedPayments capability.
      if (request_.tenders.size() > 1 && !caps.mixedPayments)
        throw DomainError("MIXED_NOT_SUPPORTED", "bu yazar kasa tek fişte birden çok ödeme almıyor");
      auto rows = mapDepartments(saleLines(portion_.lines, caps.maxLineNameLength), request_.departments);
      // The expected total uses the device's tax rounding mode, so that answered can compare it
      // with the total the device reports.
      const SaleTotals totals = saleTotals(rows, portion_.discountMinor, caps.taxRoundingMode);
      sale_.transactionId = ids_.front();
      sale_.lines = std::move(rows);
      sale_.discountMinor = portion_.discountMinor;
      for (const auto& t : request_.tenders) sale_.payments.push_back(FiscalTender{t.paymentType, t.provider, t.amountMinor});
      sale_.expectedTotalMinor = totals.totalMinor;
      sale_.headerLine = request_.headerLine;
      sale_.footerLines = request_.footerLines;
      sale_.customer = billingRecord(writer_.current());
    } catch (const DomainError& e) {
      const std::string code = e.code();
      // Only these codes carry a message meant for the guest; any other domain error is treated as
      // a device setting problem, and its text goes only to the log.
      const bool own = code == "NOTHING_TO_PAY" || code == "TENDERS_DO_NOT_MATCH" || code == "MIXED_NOT_SUPPORTED";
      return prepareFailed(own ? e.what() : "Kasa cihazı ayarı eksik; görevli kontrol edecek.", e.what());
    } catch (const std::exception& e) {
      return prepareFailed(kFiscalDeviceUnreachable, e.what());
    }

    // The PAYMENT_STARTED events are emitted before the device is asked, so a restart finds them
    // PENDING and recoverPayments can settle them.
    const bool several = request_.tenders.size() > 1;
    for (std::size_t i = 0; i < request_.tenders.size(); ++i) {
      const Tender& t = request_.tenders[i];
      // transactionId is set only when several tenders share the sale, and lineIds only for a
      // split portion.
      StartedPayment p{ids_[i], t.paymentMethodId, t.paymentType, t.amountMinor, request_.fiscalDeviceId, t.tenderedMinor,
                       several ? std::optional(ids_.front()) : std::nullopt,
                       portion_.split ? std::optional(portion_.rootIds) : std::nullopt, t.accountId};
      auto e = paymentStarted(p);
      emit(writer_, std::move(e));
    }
    auto self = shared_from_this();
    // Without afterWrites the device is called at once; with it, the sale waits until the writes
    // are confirmed, and an empty error string means success.
    if (!request_.afterWrites) return callDevice();
    request_.afterWrites([self](const std::string& error) {
      if (error.empty()) return self->guard("DEVICE_ERROR", [&] { self->callDevice(); });
      // A sale a restart could not find must not happen: the device is not asked.
      self->guard("DEVICE_ERROR", [&] { self->failedBeforeDevice("NOT_RECORDED", "StorageError", error, "NOT_RECORDED", kPaymentNotRecorded); });
    });
  }

  void callDevice() {
    // This is set before the sale is sent, so guard treats any later failure as possibly charged.
    deviceCalled_ = true;
    // SALE_STARTED carries no duration.
    log("SALE_STARTED", "INFO", [](PaymentLogEntry& entry) { entry.durationMs.reset(); });

    auto self = shared_from_this();
    try {
      request_.fiscal->sale(sale_, [self](DeviceResult<FiscalSaleResult> answer) {
        self->guard("UNKNOWN", [&] {
          auto* failed = std::get_if<DeviceFailure>(&answer);
          // nothingSent means the request never left, so the payments are failed for certain
          // rather than recovered.
          if (failed && failed->nothingSent)
            self->failedBeforeDevice("NOT_RECORDED", "StorageError", failed->message, "NOT_REACHED_DEVICE", kPaymentNotRecorded);
          else if (failed) self->deviceFailed(failed->message);
          else self->answered(std::get<FiscalSaleResult>(answer));
        });
      });
    } catch (const DomainError& e) {
      // The driver refused the sale before sending anything, so the payments failed for certain.
      guard("DEVICE_ERROR", [&] { failedBeforeDevice("DEVICE_ERROR", "DomainError", e.what(), "NOT_REACHED_DEVICE", e.what()); });
    }
  }

  // The device was not asked (or refused before sending anything), so the payments failed for
  // certain.
  void failedBeforeDevice(const char* event, const char* errorName, const std::string& detail, const char* failureReason,
                          const std::string& message) {
    log(event, "ERROR", [&](PaymentLogEntry& e) {
      e.message = detail;
      e.error = PaymentLogError{errorName, detail};
    });
    // The payment of every tender is failed with failureReason.
    for (const auto& id : ids_) {
      auto e = paymentFailed(id, failureReason);
      emit(writer_, std::move(e));
    }
    fail("DEVICE_ERROR", message);
  }

  // Re-reads the check so it sees the statuses after the events just emitted; it keeps the order
  // of ids_ and skips identifiers the check lacks.
  std::vector<CheckPayment> started() const {
    std::vector<CheckPayment> out;
    for (const auto& id : ids_)
      for (const auto& p : writer_.current().payments)
        if (p.id == id) out.push_back(p);
    return out;
  }

  void answered(const FiscalSaleResult& result) {
    // An approval counts only if the device's total is missing or equals the expected total; for
    // example, an expected total of 10000 against a device total of 9990 goes to TOTAL_MISMATCH
    // below.
    if (result.approved() && (!result.totalMinor || *result.totalMinor == sale_.expectedTotalMinor)) {
      log("SALE_APPROVED", "INFO", [&](PaymentLogEntry& e) {
        e.outcome = result.outcome;
        e.receiptNo = result.receiptNo;
        e.card = result.card;
        if (result.raw) e.vendor = scrubVendorData(*result.raw);
      });
      const auto ours = started();
      SettleOptions options{portion_.split ? std::optional(portion_.rootIds) : std::nullopt, ids_.front(), request_.methodOf,
                            request_.ids};
      Settlement settlement = settleApprovedSale(ours, result, request_.fiscalDeviceId, options);
      emitAll(writer_, settlement.events);
      // An alert means the settlement events are already written but staff must check the outcome,
      // so the flow ends UNKNOWN.
      if (settlement.alert) return fail("UNKNOWN", kUncertain);
      return finish(success(settlement.paymentIds));
    }
    if (result.approved()) {
      log("TOTAL_MISMATCH", "ERROR", [&](PaymentLogEntry& e) {
        e.outcome = result.outcome;
        e.receiptNo = result.receiptNo;
        e.expectedTotalMinor = sale_.expectedTotalMinor;
        e.deviceTotalMinor = result.totalMinor;
      });
      // An approved sale with a different total is neither captured nor failed: each payment
      // becomes UNKNOWN for staff.
      for (const auto& id : ids_) {
        auto e = paymentMarkedUnknown(id);
        emit(writer_, std::move(e));
      }
      return fail("UNKNOWN", "ÖKC toplamı uyuşmadı; görevli kontrol edecek.");
    }
    log("SALE_DECLINED", "WARN", [&](PaymentLogEntry& e) {
      e.outcome = result.outcome;
      e.message = result.message;
      if (result.raw) e.vendor = scrubVendorData(*result.raw);
    });
    for (const auto& id : ids_) {
      // The failure reason is the device's message, or its outcome text when there is no message.
      auto e = paymentFailed(id, result.message.value_or(result.outcome));
      emit(writer_, std::move(e));
    }
    fail("DECLINED", result.message.value_or("Ödeme onaylanmadı."));
  }

  void deviceFailed(const std::string& message) {
    log("DEVICE_ERROR", "ERROR", [&](PaymentLogEntry& e) {
      e.message = message;
      e.error = PaymentLogError{"Error", message};
    });
    auto self = shared_from_this();
    // Recovery covers every pending or unknown charge on the check, not only this flow's, and its
    // events are written before recovered runs.
    recoverPayments(
        writer_, *request_.fiscal, request_.fiscalDeviceId, request_.methodOf,
        [self](Recovery recovery) {
          self->guard("UNKNOWN", [&] { self->recovered(recovery); });
        },
        request_.ids);
  }

  void recovered(const Recovery& recovery) {
    const auto ours = started();
    // Both flags start false for an empty list, so a flow whose payments cannot be found on the
    // check is never resolved.
    bool allCaptured = !ours.empty(), allPaidDifferently = !ours.empty();
    for (const auto& p : ours) {
      allCaptured = allCaptured && p.status == PaymentStatus::CAPTURED;
      allPaidDifferently = allPaidDifferently && p.status == PaymentStatus::FAILED && p.failureReason == kPaidDifferently;
    }
    // Paid-differently payments count as resolved only when the whole recovery resolved; if
    // another transaction raised an alert, the result is UNKNOWN even when all of ours carry
    // kPaidDifferently.
    const bool resolved = allCaptured || (recovery.result == RecoveryResult::RESOLVED && allPaidDifferently);
    const std::string outcome = resolved ? "RESOLVED" : std::string(enumText(recovery.result));
    log("RECOVERY", recovery.result == RecoveryResult::UNKNOWN ? "ERROR" : "WARN", [&](PaymentLogEntry& e) { e.outcome = outcome; });
    if (resolved) return finish(success(ids_));
    if (recovery.result == RecoveryResult::UNKNOWN) return fail("UNKNOWN", kUncertain);
    // NOTHING, or RESOLVED without our payments settled, ends with the unreachable-device message.
    fail("DEVICE_ERROR", kFiscalDeviceUnreachable);
  }

  // Text of the recovery result for the log entry.
  static std::string_view enumText(RecoveryResult r) {
    switch (r) {
    case RecoveryResult::NOTHING: return "NOTHING";
    case RecoveryResult::RESOLVED: return "RESOLVED";
    case RecoveryResult::UNKNOWN: return "UNKNOWN";
    }
    return "";
  }

  // The guest sees message; the log keeps detail when it is given, and message otherwise.
  void prepareFailed(const std::string& message, const std::string& detail = "") {
    log("DEVICE_ERROR", "ERROR", [&](PaymentLogEntry& e) {
      e.message = detail.empty() ? message : detail;
      e.error = PaymentLogError{"Error", detail.empty() ? message : detail};
    });
    fail("DEVICE_ERROR", message);
  }

  // Runs a step; a failure to emit (or any other) ends the flow with a message rather than escaping
  // into whoever delivered the device's answer.
  template <class F> void guard(const char* reason, F&& step) {
    try {
      step();
    } catch (const DomainError& e) {
      // Before the device is called nothing can have been charged, so the reason is DEVICE_ERROR
      // whatever the caller passed; a domain error keeps its own message.
      fail(deviceCalled_ ? reason : "DEVICE_ERROR", e.what());
    } catch (const std::exception&) {
      // A failure of any other kind after the call gets kUncertain, because the sale may have gone
      // through.
      fail(deviceCalled_ ? reason : "DEVICE_ERROR", deviceCalled_ ? kUncertain : kFiscalDeviceUnreachable);
    }
  }

  template <class F> void log(const char* event, const char* level, F&& fill) {
    // Without a log sink, no entry is built.
    if (!request_.log) return;
    PaymentLogEntry e;
    e.checkId = checkId_;
    e.paymentId = ids_.empty() ? "" : ids_.front();
    e.fiscalDeviceId = request_.fiscalDeviceId;
    // With explicit tenders, the first tender's type is logged; otherwise the request's own type
    // is logged.
    e.paymentType = request_.tenders.empty() ? request_.paymentType : request_.tenders.front().paymentType;
    e.amountMinor = sum_;
    const TimePoint at = now();
    e.occurredAt = formatInstant(at);
    e.durationMs = std::chrono::duration_cast<Millis>(at - start_).count();
    e.level = level;
    e.event = event;
    fill(e);
    writePaymentLog(request_.log, e);
  }

  // Every failure goes through finish, which ignores every outcome after the first, so a guard
  // that catches a throw after the flow has finished changes nothing.
  void fail(std::string reason, std::string message) { finish(PaymentOutcome::refused(std::move(reason), std::move(message))); }
  void finish(PaymentOutcome outcome) {
    if (finished_) return;
    finished_ = true;
    done_(std::move(outcome));
  }

  CheckWriter writer_;
  PaymentRequest request_;
  PaymentDone done_;
  TimePoint start_;
  std::string checkId_;
  PayablePortion portion_;
  std::vector<std::string> ids_;
  std::int64_t sum_ = 0;
  FiscalSaleRequest sale_;
  bool deviceCalled_ = false;
  bool finished_ = false;
};

} // namespace

void payWithFiscalDevice(const CheckWriter& writer, PaymentRequest request, PaymentDone done) {
  // make_shared is required, because run calls shared_from_this, which needs the flow to be owned
  // by a shared_ptr.
  std::make_shared<PaymentFlow>(writer, std::move(request), std::move(done))->run();
}

Settlement settleApprovedSale(std::span<const CheckPayment> ours, const FiscalSaleResult& result, const std::string& fiscalDeviceId,
                              const SettleOptions& options) {
  // Sums our payments by type, in the order each type first appears, and overall in total.
  std::vector<std::pair<PaymentType, std::int64_t>> ourByType;
  std::int64_t total = 0;
  for (const auto& p : ours) {
    total += p.amountMinor;
    auto at = std::find_if(ourByType.begin(), ourByType.end(), [&](const auto& e) { return e.first == p.paymentType; });
    if (at == ourByType.end()) ourByType.emplace_back(p.paymentType, p.amountMinor);
    else at->second += p.amountMinor;
  }
  std::vector<std::pair<PaymentType, std::int64_t>> device;
  std::int64_t deviceSum = 0;
  // Only positive device amounts count.
  for (const auto& entry : result.paidByType)
    if (entry.second > 0) {
      device.push_back(entry);
      deviceSum += entry.second;
    }
  if (deviceSum > total) { // the cash handed back as change
    // Example: ours CASH 10000 and device CASH 20000 give an excess of 10000, which leaves CASH
    // 10000; that matches ours, so nothing is paid differently.
    const std::int64_t excess = deviceSum - total;
    for (auto& entry : device)
      if (entry.first == PaymentType::CASH) {
        entry.second -= excess;
        deviceSum -= excess;
      }
    std::erase_if(device, [](const auto& e) { return e.second <= 0; });
  }
  auto asMap = [](const auto& list) { return std::map<PaymentType, std::int64_t>(list.begin(), list.end()); };
  // Compares the type-to-amount maps regardless of order; an empty device breakdown counts as
  // matching, so ours are booked as sent.
  const bool paidDifferently = !device.empty() && asMap(device) != asMap(ourByType);

  Settlement s;
  // The transaction id is used only in the alert text.
  const std::string transactionId = options.transactionId.value_or(ours.empty() ? "" : ours.front().transactionId);
  if (paidDifferently) {
    std::vector<std::string> methods;
    // Each device type takes the method of our payment of that type, or else methodOf; the first
    // type without a method stops the loop and leaves methods shorter than device.
    for (const auto& [type, amount] : device) {
      std::optional<std::string> method;
      for (const auto& p : ours)
        if (p.paymentType == type) {
          method = p.paymentMethodId;
          break;
        }
      if (!method && options.methodOf) method = options.methodOf(type);
      if (!method) break;
      methods.push_back(*method);
    }
    const std::int64_t entriesSum = [&] {
      std::int64_t sum = 0;
      for (const auto& e : device) sum += e.second;
      return sum;
    }();
    // Example: ours CARD 10000 and device CASH 4000 plus CARD 6000 take the cash method from
    // methodOf and the card method from ours; the sum of 10000 matches, so the booking below goes
    // ahead.
    if (methods.size() != device.size() || entriesSum != total) {
      // Booking ours as asked would record tenders the guest did not use: staff check the device.
      for (const auto& p : ours)
        if (p.status == PaymentStatus::PENDING) s.events.push_back(paymentMarkedUnknown(p.id));
      s.alert = "Ödeme " + transactionId + ": cihaz başka bir ödeme bildirdi (fiş " + result.receiptNo.value_or("?") +
                "); cihazı kontrol edin.";
      return s;
    }
    // Our payments are failed, and each device entry becomes a new payment that is started and
    // captured at once; several entries share the first new identifier as transactionId, and only
    // non-cash entries carry the card.
    for (const auto& p : ours) s.events.push_back(paymentFailed(p.id, kPaidDifferently));
    for (std::size_t i = 0; i < device.size(); ++i) s.paymentIds.push_back(nextId(options.ids));
    for (std::size_t i = 0; i < device.size(); ++i) {
      const auto [type, amount] = device[i];
      StartedPayment p{s.paymentIds[i], methods[i], type, amount, fiscalDeviceId, std::nullopt,
                       device.size() > 1 ? std::optional(s.paymentIds.front()) : std::nullopt, options.lineIds, std::nullopt};
      s.events.push_back(paymentStarted(p));
      s.events.push_back(paymentCaptured(p.paymentId, type == PaymentType::CASH ? std::nullopt : result.card));
    }
  } else {
    // With a matching breakdown, each of ours is captured under its own identifier with the
    // device's card details.
    for (const auto& p : ours) {
      s.paymentIds.push_back(p.id);
      s.events.push_back(paymentCaptured(p.id, result.card));
    }
  }
  // The receipt total falls back to our sum when the device reports none.
  s.events.push_back(receiptIssued(options.ids, fiscalDeviceId, result, result.totalMinor.value_or(total), s.paymentIds, options.lineIds));
  return s;
}

RecoveryDecision decideRecovery(std::span<const CheckPayment> payments, const LastTransaction& last,
                                const std::string& fiscalDeviceId, const MethodLookup& methodOf, const IdSource& ids) {
  // Decides from the device's last transaction what became of one group of payments that share a
  // transaction; an empty group yields no events and no alert.
  RecoveryDecision d;
  if (payments.empty()) return d;
  // A single-tender payment carries no transactionId, and its sale was sent under its own id,
  // which prepare used as the transaction id.
  const std::string transactionId = payments.front().transactionId.empty() ? payments.front().id : payments.front().transactionId;
  // Only PENDING payments are marked; those already UNKNOWN stay as they are.
  auto markPending = [&] {
    for (const auto& p : payments)
      if (p.status == PaymentStatus::PENDING) d.events.push_back(paymentMarkedUnknown(p.id));
  };
  const bool same = last.transactionId == transactionId;
  if (same && last.state == kApproved && last.result) {
    std::int64_t sum = 0;
    for (const auto& p : payments) sum += p.amountMinor;
    // A missing or zero device total is taken as agreeing with our sum.
    const auto& total = last.result->totalMinor;
    // Any other amount is left to staff, as on the live path.
    if (total && *total > 0 && *total != sum) {
      markPending();
      d.alert = "Ödeme " + transactionId + ": cihazın gösterdiği fiş (" + last.result->receiptNo.value_or("?") +
                ") başka tutarda; cihazı kontrol edin.";
      return d;
    }
    Settlement s = settleApprovedSale(payments, *last.result, fiscalDeviceId,
                                      SettleOptions{payments.front().receiptLineIds, transactionId, methodOf, ids});
    d.events = std::move(s.events);
    d.alert = std::move(s.alert);
    return d;
  }
  if (same && last.state == "DECLINED") {
    // Every payment is failed with the device's message, or "DECLINED" without one.
    const std::string reason = last.result && last.result->message ? *last.result->message : "DECLINED";
    for (const auto& p : payments) d.events.push_back(paymentFailed(p.id, reason));
    return d;
  }
  // The sale never reached the device only when the device says it has no such transaction, or its
  // last transaction is older than ours. A later one (another sale since) says nothing about ours, and
  // neither does "not found" without an identifier: a driver that lost its memory of the last sale
  // (a restart) answers so while the guest may have been charged.
  const bool notOnDevice = same && last.state == "NOT_FOUND";
  // Example: if the device's last transaction has an earlier creation millisecond than ours, our
  // sale was never sent, so the payments fail as NOT_REACHED_DEVICE.
  const bool olderThanOurs = last.transactionId && !same && last.state != "UNKNOWN" && !mayBeLater(*last.transactionId, transactionId);
  if (notOnDevice || olderThanOurs) {
    for (const auto& p : payments) d.events.push_back(paymentFailed(p.id, "NOT_REACHED_DEVICE"));
    return d;
  }
  // What is left is the same transaction in another state, a possibly later transaction, no
  // identifier or no answer; the payments then wait for staff.
  markPending();
  d.alert = "Ödeme " + transactionId + " için ÖKC sonucu belirsiz; cihazı kontrol edin.";
  return d;
}

void recoverPayments(const CheckWriter& writer, FiscalDevice& device, const std::string& fiscalDeviceId,
                     const MethodLookup& methodOf, std::function<void(Recovery)> done, const IdSource& ids) {
  // Collects the distinct transaction ids of pending or unknown charges in check order; with none,
  // done gets a default Recovery and the device is not asked.
  std::vector<std::string> order;
  for (const auto& p : writer.current().payments)
    if (p.direction == PaymentDirection::CHARGE && (p.status == PaymentStatus::PENDING || p.status == PaymentStatus::UNKNOWN) &&
        std::find(order.begin(), order.end(), p.transactionId) == order.end())
      order.push_back(p.transactionId);
  if (order.empty()) return done(Recovery{});
  // One query serves every group, so at most one group can match the device's last transaction;
  // the lambda keeps its own copies of what it needs.
  device.queryLastTransaction([writer, fiscalDeviceId, methodOf, done, ids, order](DeviceResult<LastTransaction> answer) {
    // A failed query becomes state UNKNOWN with no identifier, which sends every group to
    // markPending with an alert.
    LastTransaction last{std::nullopt, "UNKNOWN", std::nullopt};
    if (auto* known = std::get_if<LastTransaction>(&answer)) last = *known;
    Recovery recovery{RecoveryResult::RESOLVED, {}};
    for (const auto& transactionId : order) {
      std::vector<CheckPayment> group;
      // Each group is read from the check after the events of earlier groups have been emitted.
      for (const auto& p : writer.current().payments)
        if (p.direction == PaymentDirection::CHARGE && p.transactionId == transactionId &&
            (p.status == PaymentStatus::PENDING || p.status == PaymentStatus::UNKNOWN))
          group.push_back(p);
      auto decision = decideRecovery(group, last, fiscalDeviceId, methodOf, ids);
      emitAll(writer, decision.events);
      if (decision.alert) recovery.alerts.push_back(*decision.alert);
    }
    // Any alert turns the whole recovery to UNKNOWN; otherwise it stays RESOLVED.
    if (!recovery.alerts.empty()) recovery.result = RecoveryResult::UNKNOWN;
    done(std::move(recovery));
  });
}

} // namespace kuvel::domain
