/*
 * Connects a check to the hub's terminal-order endpoints and reports each outcome as a TsmAnswer
 * callback. send builds an order from the check and posts it; collect asks for one order and books
 * a closed result through apply. results lists every order as paid or waiting, plus the extras;
 * cancel, dismiss and resolveExtra are single posts. onDevice_ tracks which checks are on a
 * terminal: send adds them, a booked collect removes them, and each successful results call
 * rebuilds the set. Hub callbacks capture this, so a TsmLink must outlive its pending calls.
 */
#include "fiscal/tsm_link.h"

#include "base/domain_error.h"
#include "base/instant.h"
#include "domain/tsm_order.h"

#include <algorithm>

namespace kuvel::fiscal {
namespace json = boost::json;

namespace {

// The receipt's date as the terminal wrote it, else when the hub closed the order. Dates are
// compared as instants: the same moment is written with different offsets.
std::optional<TimePoint> receiptDate(const json::value& order, const json::value& result) {
  // The receipt's own date is tried first, then closedAt. Text that does not parse falls through
  // to the next candidate, and nothing parsable gives nullopt.
  const auto* receipt = memberOf(result, "receipt");
  for (const auto& text : {receipt ? textAt(*receipt, "date") : std::nullopt, textAt(order, "closedAt")})
    if (text)
      if (auto at = parseInstant(*text)) return at;
  return std::nullopt;
}

} // namespace

TsmMode resolveTsmMode(const CounterFiscalSetting& counter, const json::value& storeSetting) {
  // For TSM only "AUTO" yields AUTO; any other mode text, empty included, yields CONFIRM.
  if (counter.kind == "TSM") return counter.mode == "AUTO" ? TsmMode::AUTO : TsmMode::CONFIRM;
  // A GMP3 or PAVO_REST tsmMode that parses, OFF included, overrides the store setting; one that
  // does not parse falls through to it.
  if ((counter.kind == "GMP3" || counter.kind == "PAVO_REST") && counter.tsmMode)
    if (auto mode = parseEnum<TsmMode>(*counter.tsmMode)) return *mode;
  if (storeSetting.is_string())
    if (auto mode = parseEnum<TsmMode>(storeSetting.get_string())) return *mode;
  return TsmMode::OFF;
}

std::string_view tsmModeLabel(TsmMode mode) {
  switch (mode) {
  case TsmMode::CONFIRM: return "ödeme kasada onaylanır";
  case TsmMode::AUTO: return "ödeme gelince adisyon kendiliğinden kapanır";
  default: return "kullanılmıyor";
  }
}

// hub_ is built from parts_.hub after parts_ has been moved in. This works only because parts_ is
// declared before hub_.
TsmLink::TsmLink(Parts parts) : parts_(std::move(parts)), hub_(parts_.hub) {}

// A table name is used only when the check has a table and the floor plan knows it. Otherwise, for
// display number 42, a non-empty pickup name gives that name plus " #42", and anything else gives
// "Sipariş #42".
std::string TsmLink::nameOf(const domain::Check& check) const {
  if (check.tableId && parts_.tableName)
    if (auto table = parts_.tableName(*check.tableId)) return "Masa " + *table;
  const std::string number = std::to_string(check.displayNumber);
  if (check.pickupName && !check.pickupName->empty()) return *check.pickupName + " #" + number;
  return "Sipariş #" + number;
}

// A check that cannot be found fails at once, with no hub call. DomainErrors from building the
// order become the failure text, while other exceptions propagate. On success the check joins
// onDevice_ and the hub's warnings, or an empty array when it sent none, come back as data.
void TsmLink::send(const std::string& checkId, TsmDone done) {
  const domain::Check* check = parts_.checkOf ? parts_.checkOf(checkId) : nullptr;
  if (!check) return done({false, "Adisyon bulunamadı."});
  json::object order;
  try {
    const auto departments = parts_.departments ? parts_.departments() : std::vector<domain::FiscalDepartment>{};
    order = domain::tsmOrderJson(domain::buildTsmOrder(*check, departments, nameOf(*check)));
  } catch (const DomainError& refused) {
    return done({false, refused.what()});
  }
  const json::object body{{"checkId", checkId}, {"order", std::move(order)}};
  hub_.post<json::array>("/v1/tsm/orders", body,
                         [](const json::value& answer) { return std::optional(arrayAt(answer, "warnings").value_or(json::array())); },
                         [this, checkId, done = std::move(done)](HubResult<json::array> sent) {
                           if (!sent.ok()) return done({false, tsmFailureText(sent)});
                           onDevice_.insert(checkId);
                           done({true, "", *sent.value()});
                         });
}

domain::TsmPayments TsmLink::readPayments(const json::value& result) const {
  try {
    return domain::readTsmPayments(result, parts_.acquirers ? parts_.acquirers() : json::array());
  } catch (const DomainError&) {
    return {}; // an amount no check can hold: booking it is refused and staff look at it
  }
}

// The local check's name wins, then the result's "name", then the fallback.
std::string TsmLink::nameFor(const std::string& checkId, const json::value& result, const char* fallback) const {
  if (const auto* check = parts_.checkOf ? parts_.checkOf(checkId) : nullptr) return nameOf(*check);
  if (auto name = textAt(result, "name")) return *name;
  return fallback;
}

// The checks are ordered. With no order object the check was never sent. OPEN and LOCKED mean the
// guest has not finished paying. Any other non-CLOSED status, or a closed order without a result,
// is treated as faulty. In each of these cases the hub's problem text, when present, replaces the
// default wording.
void TsmLink::collect(const std::string& checkId, TsmDone done) {
  hub_.post<json::object>("/v1/tsm/check", json::object{{"checkId", checkId}}, wholeObject,
                          [this, checkId, done = std::move(done)](HubResult<json::object> answer) {
                            if (!answer.ok()) return done({false, tsmFailureText(answer)});
                            const json::value body = *answer.value();
                            const auto problem = textAt(body, "problem");
                            const auto* order = memberOf(body, "order");
                            if (!order || !order->is_object())
                              return done({false, "Bu adisyon yazarkasaya gönderilmemiş. Ödemeyi burada alın ya da önce Yazarkasaya gönder."});
                            const auto status = textAt(*order, "status").value_or("");
                            const auto* result = memberOf(*order, "result");
                            if (status == "OPEN")
                              return done({false, problem.value_or("Cihazda henüz ödenmedi. Ödeme cihazda alınınca yeniden basın.")});
                            if (status == "LOCKED") return done({false, problem.value_or("Cihazda ödeme alınıyor; bitince yeniden basın.")});
                            if (status != "CLOSED" || !result || result->is_null())
                              return done({false, problem.value_or("Yazarkasadaki sipariş hatalı; cihazda kontrol edin.")});

                            // Payments and name are read before apply, so they describe the check
                            // as it was before the result was booked on it.
                            const auto read = readPayments(*result);
                            const std::string name = nameFor(checkId, *result, "Adisyon");
                            const auto applied = apply(checkId, *result);
                            if (applied.kind != TsmApplyOutcome::Kind::APPLIED) return done({false, applied.message});
                            onDevice_.erase(checkId);
                            const auto current = parts_.currentCheckId ? parts_.currentCheckId() : std::nullopt;
                            const auto* now = parts_.checkOf ? parts_.checkOf(checkId) : nullptr;
                            // closed is true when the register screen shows another check or none
                            // (nullopt never equals checkId), or when the booked check is now PAID
                            // or CLOSED.
                            const bool closed = current != checkId ||
                                                (now && (now->status == CheckStatus::PAID || now->status == CheckStatus::CLOSED));
                            std::string text = name + " yazarkasada ödendi";
                            if (read.receipt && !read.receipt->receiptNo.empty()) text += " · fiş " + read.receipt->receiptNo;
                            done({true, text, nullptr, closed});
                          });
}

// Cancelling does not change onDevice_; the set is corrected by the next results call.
void TsmLink::cancel(const std::string& checkId, TsmDone done) {
  hub_.post<Accepted>("/v1/tsm/orders/cancel", json::object{{"checkId", checkId}}, acceptAny,
                      [done = std::move(done)](HubResult<Accepted> answer) { done({answer.ok(), answer.ok() ? "" : tsmFailureText(answer)}); });
}

// Booking goes to the session with the current acquirers. The hub acknowledgement is sent only
// when the result was booked or the check was already paid, and its answer is ignored. Other
// refusals and errors leave the result unacknowledged.
TsmApplyOutcome TsmLink::apply(const std::string& checkId, const json::value& result) {
  auto outcome = parts_.apply(checkId, result, parts_.acquirers ? parts_.acquirers() : json::array());
  if (outcome.kind == TsmApplyOutcome::Kind::APPLIED || outcome.alreadyPaid())
    hub_.post<Accepted>("/v1/tsm/results/ack", json::object{{"checkId", checkId}}, acceptAny, [](HubResult<Accepted>) {});
  return outcome;
}

// A failed call leaves onDevice_ untouched. A successful one clears it and adds every listed
// order's checkId, whatever its status. CLOSED orders with a result become paid, OPEN and LOCKED
// become waiting, and other statuses only mark the check as on a terminal.
void TsmLink::results(std::function<void(std::optional<TsmResults>)> done) {
  hub_.get<json::object>("/v1/tsm/results", wholeObject, [this, done = std::move(done)](HubResult<json::object> answer) {
    if (!answer.ok()) return done(std::nullopt);
    const json::value body = *answer.value();
    TsmResults out;
    onDevice_.clear();
    for (const auto& order : arrayAt(body, "orders").value_or(json::array())) {
      const auto checkId = textAt(order, "checkId").value_or("");
      const auto status = textAt(order, "status").value_or("");
      const json::value result = memberOf(order, "result") ? *memberOf(order, "result") : json::value();
      onDevice_.insert(checkId);
      if (status == "CLOSED" && !result.is_null())
        out.paid.push_back({checkId, nameFor(checkId, result, "Adisyon"), readPayments(result), result, receiptDate(order, result)});
      else if (status == "OPEN" || status == "LOCKED")
        out.waiting.push_back({checkId, nameFor(checkId, result, "Adisyon"), status, integerAt(order, "totalMinor").value_or(0)});
    }
    // An empty optional compares below any date, so with `>` undated results sort last;
    // stable_sort keeps the hub's order among equal dates.
    std::stable_sort(out.paid.begin(), out.paid.end(), [](const TsmPaid& a, const TsmPaid& b) { return a.receiptAt > b.receiptAt; });
    // Extras are listed one for one, without being sorted and without touching onDevice_; a
    // missing result is read as null.
    for (const auto& extra : arrayAt(body, "extras").value_or(json::array())) {
      const json::value result = memberOf(extra, "result") ? *memberOf(extra, "result") : json::value();
      const auto checkId = textAt(extra, "checkId").value_or("");
      out.extras.push_back({textAt(extra, "id").value_or(""), checkId, nameFor(checkId, result, "Adisyon"), readPayments(result),
                            textAt(extra, "receiptNo"), textAt(extra, "source").value_or(""), textAt(extra, "deviceSerial"),
                            integerAt(extra, "totalMinor").value_or(0)});
    }
    done(std::move(out));
  });
}

// Acknowledges a result without booking it, and reports only whether the hub accepted that.
void TsmLink::dismiss(const std::string& checkId, std::function<void(bool)> done) {
  hub_.post<Accepted>("/v1/tsm/results/ack", json::object{{"checkId", checkId}}, acceptAny,
                      [done = std::move(done)](HubResult<Accepted> answer) { done(answer.ok()); });
}

void TsmLink::resolveExtra(const std::string& id, const std::string& note, TsmDone done) {
  hub_.post<Accepted>("/v1/tsm/extras/resolve", json::object{{"id", id}, {"note", note}}, acceptAny,
                      [done = std::move(done)](HubResult<Accepted> answer) { done({answer.ok(), answer.ok() ? "" : tsmFailureText(answer)}); });
}

} // namespace kuvel::fiscal
