/*
 * A test double for the counter side of terminal flows: checks sit in a map keyed by id and change
 * through emit, which hands the stored check (or none) to the emitter and keeps the check it
 * returns, while each event is also collected in outbox. open builds a check with one line. apply
 * checks the stored status before booking, then books through a CheckWriter that reads from and
 * emits into the same map. linkParts hands these pieces to a TsmLink along with fixed tables,
 * departments, acquirers and mode, and terminalResult supplies a terminal answer to feed it.
 */
#pragma once
// A counter's checks for the wireless-terminal flows: checks changed through a CheckEmitter, and
// terminal results booked the way the cashier session books them (readTsmPayments, then
// applyDevicePayments), answering ALREADY_PAID for a check paid meanwhile.
#include "base/clock.h"
#include "base/domain_error.h"
#include "domain/check_emitter.h"
#include "domain/check_story.h"
#include "domain/device_payments.h"
#include "domain/tsm_result.h"
#include "fiscal/tsm_link.h"

#include <boost/json/parse.hpp>

#include <map>

namespace kuvel::test {

struct TsmCounter {
  explicit TsmCounter(std::string id = "pos-1") : deviceId(std::move(id)) {}

  std::string deviceId;
  SimulatedTime time;
  // Built from deviceId and time, so those must stay declared above it, and emitter must stay
  // below factory and outbox, because members initialise in declaration order.
  events::EventFactory factory{{"tenant-demo", "store-1", deviceId}, 0, time};
  std::vector<events::Event> outbox;
  domain::CheckEmitter emitter{factory, [this](const events::Event& e) { outbox.push_back(e); }};
  std::map<std::string, domain::Check> checks;
  std::optional<std::string> current;

  // The first event for an id gets a null check, and the check it returns replaces the stored one.
  void emit(const std::string& checkId, const std::string& type, boost::json::object payload) {
    auto found = checks.find(checkId);
    auto emitted = emitter.emit(found == checks.end() ? nullptr : &found->second, checkId, type, std::move(payload));
    checks.insert_or_assign(checkId, std::move(emitted.check));
  }

  // An open take-away check of one line.
  void open(const std::string& checkId, std::int64_t number, std::int64_t priceMinor, const std::string& extra = "") {
    // extra is pasted raw before the closing brace, so a non-empty value must start with a comma.
    emit(checkId, "CHECK_OPENED",
         boost::json::parse(R"({"businessDate":"2026-12-12","displayNumber":)" + std::to_string(number) +
                            R"(,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3)" + extra + "}")
             .as_object());
    emit(checkId, "LINES_ADDED", boost::json::parse(R"({"lines":[)" + domain::testing::lineJson("l-" + checkId, priceMinor) + "]}").as_object());
  }

  const domain::Check* checkOf(const std::string& id) const {
    auto found = checks.find(id);
    return found == checks.end() ? nullptr : &found->second;
  }

  // Paid or closed checks are refused with the already-paid code, and voided or expired ones are
  // errors. A DomainError thrown while reading or booking becomes an error carrying its code.
  fiscal::TsmApplyOutcome apply(const std::string& checkId, const boost::json::value& result, const boost::json::array& acquirers) {
    using Kind = fiscal::TsmApplyOutcome::Kind;
    const auto* check = checkOf(checkId);
    if (!check) return {Kind::ERROR, "CHECK_NOT_FOUND", "sipariş bulunamadı"};
    if (check->status == CheckStatus::PAID || check->status == CheckStatus::CLOSED)
      return {Kind::REFUSED, fiscal::TsmApplyOutcome::kAlreadyPaidCode, "Bu adisyon zaten ödenmiş."};
    if (check->status == CheckStatus::VOIDED || check->status == CheckStatus::EXPIRED)
      return {Kind::ERROR, "CHECK_FINAL", "check is " + std::string(enumName(check->status))};
    try {
      const auto read = domain::readTsmPayments(result, acquirers);
      // The reader looks the check up on each call, so after each emit it sees the new state.
      domain::CheckWriter writer{[this, checkId]() -> const domain::Check& { return checks.at(checkId); },
                                 [this, checkId](const std::string& type, boost::json::object payload) { emit(checkId, type, std::move(payload)); }};
      // Every payment type maps to a method id of "m-" plus its name; none is left without a
      // method.
      const auto methods = [](PaymentType type) -> std::optional<std::string> { return "m-" + std::string(enumName(type)); };
      const auto outcome = domain::applyDevicePayments(writer, read.payments, read.receipt, "tsm", methods);
      if (!outcome.ok) return {Kind::REFUSED, outcome.reason.value_or(""), outcome.message};
      return {Kind::APPLIED, "", ""};
    } catch (const DomainError& error) {
      return {Kind::ERROR, error.code(), error.what()};
    }
  }

  // The lambdas capture this, so the counter must outlive the parts and must not be moved. current
  // is read at call time, and only table t-bahce-4 has a name.
  fiscal::TsmLink::Parts linkParts(HubSend hub, fiscal::TsmMode mode) {
    return {std::move(hub),
            [this](const std::string& id) { return checkOf(id); },
            [](const std::string& tableId) -> std::optional<std::string> {
              if (tableId == "t-bahce-4") return "Bahçe 4";
              return std::nullopt;
            },
            [] { return std::vector<domain::FiscalDepartment>{{3, "FOOD", 1000, "Yemek"}}; },
            [] { return boost::json::array{boost::json::object{{"id", 1}, {"code", "AKBANK"}, {"name", "Akbank"}}}; },
            [mode] { return mode; },
            [this](const std::string& id, const boost::json::value& result, const boost::json::array& acquirers) { return apply(id, result, acquirers); },
            [this] { return current; }};
  }
};

// A terminal's result for a payment in lira, with receipt 0042 of Z 0007.
inline boost::json::value terminalResult(double lira, const std::string& type = "CreditCardPayment") {
  return boost::json::object{{"payments", boost::json::array{boost::json::object{{"type", type}, {"amount", lira}, {"details", boost::json::object{{"acquirer", "Akbank"}}}}}},
                             {"receipt", boost::json::object{{"no", "0042"}, {"zNo", "0007"}}},
                             {"deviceSerial", "PAV1234567"}};
}

} // namespace kuvel::test
