#pragma once
// Payments on the store's wireless fiscal terminals, which the hub reaches through their vendors'
// clouds: a check goes to the terminals as an order, the guest pays there, and the terminal's
// result comes back through the hub to be booked on the check. `TsmLink` is the client the counter
// and the waiter handhelds share.
#include "base/hub_route.h"
#include "domain/check.h"
#include "domain/payable_portion.h"
#include "domain/tsm_result.h"
#include "fiscal/fiscal_settings.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuvel::fiscal {

enum class TsmMode { OFF, CONFIRM, AUTO };
BOOST_DESCRIBE_ENUM(TsmMode, OFF, CONFIRM, AUTO)

// TSM uses its own mode; GMP3 and PAVO_REST their tsmMode when set; otherwise the store setting
// fiscal.tsm_mode (OFF when it is no mode).
TsmMode resolveTsmMode(const CounterFiscalSetting& counter, const boost::json::value& storeSetting);
// "kullanılmıyor", "ödeme kasada onaylanır", "ödeme gelince adisyon kendiliğinden kapanır".
std::string_view tsmModeLabel(TsmMode mode);

// How booking a terminal's result on a check went. The session answers ALREADY_PAID as the code of
// a refusal when the check was paid meanwhile; that code, not the text, decides what happens next.
struct TsmApplyOutcome {
  enum class Kind { APPLIED, REFUSED, ERROR };
  Kind kind = Kind::APPLIED;
  std::string code;    // the refusal's or error's code
  std::string message; // Turkish, for the cashier
  bool alreadyPaid() const { return kind == Kind::REFUSED && code == kAlreadyPaidCode; }
  static constexpr const char* kAlreadyPaidCode = "ALREADY_PAID";
};

// A result with the payments and receipt read from it.
struct TsmPaid {
  std::string checkId;
  std::string name;
  domain::TsmPayments read;
  boost::json::value result;
  std::optional<TimePoint> receiptAt; // the receipt's date (else when the hub closed the order); newest first
};

struct TsmExtra {
  std::string id;
  std::string checkId;
  std::string name;
  domain::TsmPayments read;
  std::optional<std::string> receiptNo;
  std::string source; // PAVO or another vendor
  std::optional<std::string> deviceSerial;
  std::int64_t totalMinor = 0;
};

struct TsmWaiting {
  std::string checkId;
  std::string name;
  std::string status; // OPEN or LOCKED
  std::int64_t totalMinor = 0;
};

struct TsmResults {
  std::vector<TsmPaid> paid; // newest receipt first, undated ones last
  std::vector<TsmExtra> extras;
  std::vector<TsmWaiting> waiting;
};

// An operation's answer for the cashier: ok with a text (or data), or the failure text.
struct TsmAnswer {
  bool ok = false;
  std::string message;
  boost::json::value data;
  bool closed = false; // collect: the check left the register screen
};
using TsmDone = std::function<void(TsmAnswer)>;

class TsmLink {
public:
  struct Parts {
    HubSend hub;
    std::function<const domain::Check*(const std::string& checkId)> checkOf;
    std::function<std::optional<std::string>(const std::string& tableId)> tableName; // from the floor plan
    std::function<std::vector<domain::FiscalDepartment>()> departments;
    std::function<boost::json::array()> acquirers; // the payment.acquirers setting
    std::function<TsmMode()> mode;
    // Books a result on a check (the cashier session's device payment).
    std::function<TsmApplyOutcome(const std::string& checkId, const boost::json::value& result, const boost::json::array& acquirers)> apply;
    std::function<std::optional<std::string>()> currentCheckId; // the check on the register screen
  };

  explicit TsmLink(Parts parts);

  TsmMode mode() const { return parts_.mode ? parts_.mode() : TsmMode::OFF; }
  std::string nameOf(const domain::Check& check) const;

  void send(const std::string& checkId, TsmDone done);
  bool isOnDevice(const std::string& checkId) const { return onDevice_.contains(checkId); }
  void collect(const std::string& checkId, TsmDone done);
  void cancel(const std::string& checkId, TsmDone done);
  void results(std::function<void(std::optional<TsmResults>)> done);
  // Acknowledges the result when it was booked or the check was already paid.
  TsmApplyOutcome apply(const std::string& checkId, const boost::json::value& result);
  void dismiss(const std::string& checkId, std::function<void(bool)> done);
  void resolveExtra(const std::string& id, const std::string& note, TsmDone done);

private:
  domain::TsmPayments readPayments(const boost::json::value& result) const;
  std::string nameFor(const std::string& checkId, const boost::json::value& result, const char* fallback) const;

  Parts parts_;
  HubCaller hub_;
  std::set<std::string> onDevice_;
};

// The failure text of a hub call: the hub's message, "Hub HTTP {status}", or "Hub'a ulaşılamadı.".
template <class T> std::string tsmFailureText(const HubResult<T>& result) {
  if (const auto* refusal = result.refusal()) return refusal->message;
  return "Hub'a ulaşılamadı.";
}

} // namespace kuvel::fiscal
