/*
 * The counter's refund methods: a list of recent checks that still have money to give back, the
 * detail of one such check, and issuing a refund. Each method first goes through `onRefunds`,
 * which needs a counter runtime and the `tab.refunds` permission. Detail and refund look the check
 * up again among the refundable ones, so a check with nothing left is refused. A refund then
 * passes `counter::guarded` for the `payment.refund` permission, is logged, and is given to the
 * session. It is answered only when the session's refund completes, after the upload is kicked
 * and, for cash, the drawer is opened.
 */
#include "api/refund_methods.h"

#include "api/counter_methods.h"
#include "base/money_text.h"
#include "base/turkish_text.h"
#include "domain/payable_portion.h"
#include "domain/receipts_refunds.h"
#include "domain/sale_lines.h"
#include "events/business_date.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace kuvel::api {
namespace {

// How many days back, counted by business date, a check can still be refunded; this value is also
// returned to the screen as `days`.
constexpr int kDays = 7;
// The most checks `refunds.list` returns.
constexpr std::size_t kMaxListed = 60;

struct RefundableCheck {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string at; // closed, else opened
  Nullable<std::string> pickupName;
  std::int64_t totalMinor = 0;
};
KUVEL_RECORD(RefundableCheck, (checkId, displayNumber, at, pickupName, totalMinor))

struct RefundableChecks {
  std::vector<RefundableCheck> checks; // newest first, at most 60
  std::int64_t days = kDays;
};
KUVEL_RECORD(RefundableChecks, (checks, days))

struct ListAsked {
  std::optional<std::string> text; // part of the number or of the pick-up name
};
BOOST_DESCRIBE_STRUCT(ListAsked, (), (text))

struct RefundCharge {
  std::string paymentId;
  PaymentType paymentType = PaymentType::CASH;
  std::string label;
  std::int64_t amountMinor = 0;
  Nullable<std::string> receiptNo;
  std::int64_t refundableMinor = 0;
  bool cashChoice = false; // neither cash nor account: may be given back in cash instead
};
KUVEL_RECORD(RefundCharge, (paymentId, paymentType, label, amountMinor, receiptNo, refundableMinor, cashChoice))

struct RefundLine {
  std::string lineId;
  std::string name;
  std::int64_t quantityMilli = 0;
  std::int64_t valueMinor = 0; // the line with its active descendants
};
KUVEL_RECORD(RefundLine, (lineId, name, quantityMilli, valueMinor))

struct EarlierRefund {
  std::string label;
  std::int64_t amountMinor = 0;
};
KUVEL_RECORD(EarlierRefund, (label, amountMinor))

struct RefundDetail {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::int64_t totalMinor = 0;
  std::vector<RefundCharge> charges;
  std::vector<RefundLine> lines;
  std::vector<EarlierRefund> earlier;
  std::int64_t selectedMinor = 0; // the value of `lineIds`
};
KUVEL_RECORD(RefundDetail, (checkId, displayNumber, totalMinor, charges, lines, earlier, selectedMinor))

struct DetailAsked {
  std::string checkId;
  std::optional<std::vector<std::string>> lineIds;
};
BOOST_DESCRIBE_STRUCT(DetailAsked, (), (checkId, lineIds))

struct RefundAsked {
  std::string checkId;
  std::string paymentId;
  std::vector<std::string> lineIds;
  std::optional<bool> inCash;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(RefundAsked, (), (checkId, paymentId, lineIds, inCash, approvingPin))

struct RefundIssued {
  std::string message;
  std::int64_t amountMinor = 0;
  PaymentType paymentType = PaymentType::CASH;
  Nullable<std::string> receiptNo;
};
KUVEL_RECORD(RefundIssued, (message, amountMinor, paymentType, receiptNo))

std::string refundLabel(PaymentType type) {
  if (type == PaymentType::ON_ACCOUNT) return "Cari (veresiye)";
  return std::string(paymentTypeLabel(type));
}

// Turns an empty text into null for the screen.
Nullable<std::string> textOrNone(const std::string& text) { return text.empty() ? Nullable<std::string>() : Nullable<std::string>(text); }

// Checks of the last week (by business date) with money left to give back.
std::vector<domain::Check> refundable(runtime::SaleRuntime& runtime) {
  // When no business date comes back, `since` is empty, and every known check passes the date
  // test.
  const auto since = events::businessDate(runtime.clock().now() - std::chrono::hours(24 * kDays)).value_or("");
  std::vector<domain::Check> found;
  for (auto& check : runtime.knownChecks())
    if (check.businessDate >= since && !domain::refundableCharges(check).empty()) found.push_back(std::move(check));
  return found;
}

// The text matches anywhere in the display number, so "12" finds 112 and 1203. The pick-up name is
// compared after Turkish lowercasing of both sides.
bool matches(const domain::Check& check, const std::string& text) {
  if (text.empty()) return true;
  if (std::to_string(check.displayNumber).find(text) != std::string::npos) return true;
  return check.pickupName && turkishLower(*check.pickupName).find(turkishLower(text)) != std::string::npos;
}

std::string whenOf(const domain::Check& check) { return check.closedAt.value_or(check.openedAt); }

// Charges come from `refundableCharges`, and each charge's `cashChoice` is true for types other
// than cash and on-account. Only top-level lines are listed, each valued together with its
// descendants. Earlier refunds are the captured payments in the refund direction. `selectedMinor`
// stays 0 when nothing is selected.
RefundDetail detailOf(const domain::Check& check, const std::vector<std::string>& selected) {
  RefundDetail detail{check.id, check.displayNumber, check.totals.totalMinor, {}, {}, {}, 0};
  for (const auto& charge : domain::refundableCharges(check)) {
    const auto type = charge.payment->paymentType;
    detail.charges.push_back({charge.payment->id, type, refundLabel(type), charge.payment->amountMinor, textOrNone(charge.receiptNo),
                              charge.refundableMinor, type != PaymentType::CASH && type != PaymentType::ON_ACCOUNT});
  }
  for (const auto* line : domain::activeLines(check)) {
    if (line->parentLineId) continue;
    const std::vector<std::string> root{line->id};
    detail.lines.push_back({line->id, line->name, line->quantityMilli, domain::linesTotalMinor(domain::linesWithDescendants(check, root))});
  }
  for (const auto& payment : check.payments)
    if (payment.direction == PaymentDirection::REFUND && payment.status == PaymentStatus::CAPTURED)
      detail.earlier.push_back({refundLabel(payment.paymentType), payment.amountMinor});
  if (!selected.empty()) detail.selectedMinor = domain::linesTotalMinor(domain::linesWithDescendants(check, selected));
  return detail;
}

// Runs `act` with the runtime once the signed-in person may use the refunds section.
template <class R, class F> void onRefunds(runtime::Boot& boot, const Answer<Outcome<R>>& answer, F&& act) {
  counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    if (!runtime.isCounter()) return answer(refusal("İade yalnız kasada yapılır."));
    if (!runtime.staff().can("tab.refunds")) return answer(refusal("İade bölümü için yetkiniz yok."));
    act(runtime);
  });
}

// Searches the refundable checks, not every known check, so a check past the window or with
// nothing left gives nullopt.
std::optional<domain::Check> refundableCheck(runtime::SaleRuntime& runtime, const std::string& checkId) {
  for (auto& check : refundable(runtime))
    if (check.id == checkId) return std::move(check);
  return std::nullopt;
}

} // namespace

void addRefundMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<ListAsked, Outcome<RefundableChecks>>("refunds.list", [&boot](const ListAsked& asked, Answer<Outcome<RefundableChecks>> answer) {
    onRefunds(boot, answer, [&](runtime::SaleRuntime& runtime) {
      auto checks = refundable(runtime);
      // Newest first by the `whenOf` text: the closing time, or the opening time for checks that
      // are still open.
      std::ranges::sort(checks, [](const domain::Check& a, const domain::Check& b) { return whenOf(a) > whenOf(b); });
      RefundableChecks listed;
      // The search text is trimmed; an empty text matches every check.
      const std::string text(trimmed(asked.text.value_or("")));
      for (const auto& check : checks) {
        // The list stops at 60 matching checks, even if older ones would also match.
        if (listed.checks.size() == kMaxListed) break;
        if (matches(check, text))
          listed.checks.push_back({check.id, check.displayNumber, whenOf(check), check.pickupName, check.totals.totalMinor});
      }
      answer(listed);
    });
  });

  api.method<DetailAsked, Outcome<RefundDetail>>("refunds.detail", [&boot](const DetailAsked& asked, Answer<Outcome<RefundDetail>> answer) {
    onRefunds(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto check = refundableCheck(runtime, asked.checkId);
      if (!check) return answer(refusal("Bu adisyondan iade edilecek tutar kalmadı."));
      answer(detailOf(*check, asked.lineIds.value_or(std::vector<std::string>{})));
    });
  });

  api.method<RefundAsked, Outcome<RefundIssued>>("refunds.refund", [&boot](const RefundAsked& asked, Answer<Outcome<RefundIssued>> answer) {
    onRefunds(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto check = refundableCheck(runtime, asked.checkId);
      if (!check) return answer(refusal("Bu adisyondan iade edilecek tutar kalmadı."));
      // The callback may run after this body returns, so it captures copies of `answer` and
      // `asked`, and keeps the display number for the message. `approvedBy` is the approver passed
      // on by the guard.
      counter::guarded(runtime, answer, "payment.refund", asked.approvingPin, [&runtime, answer, asked, number = check->displayNumber](std::optional<std::string> approvedBy) {
        // The staff action is logged before the refund is sent, with the approver when there is
        // one.
        counter::logStaffAction(runtime, "İade", approvedBy);
        // Without `inCash`, the refund goes back by the charge's own payment type.
        domain::RefundArgs args{asked.paymentId, asked.lineIds, approvedBy, asked.inCash.value_or(false)};
        runtime.session().refund(asked.checkId, std::move(args), [&runtime, answer, number](domain::RefundOutcome outcome) {
          // A refusal from the session keeps its message and gets the code REFUND_REFUSED.
          if (!outcome.ok) return answer(refusalWithCode("REFUND_REFUSED", outcome.message));
          if (auto* upload = runtime.upload()) upload->kick();
          // The drawer opens only for a cash refund, and its result is ignored.
          if (outcome.paymentType == PaymentType::CASH) runtime.openDrawer([](bool) {});
          // For example, check 42 gives "#42: <amount> iade edildi", and a receipt number adds " ·
          // iade belgesi <no>".
          std::string message = "#" + std::to_string(number) + ": " + formatMoney(outcome.amountMinor) + " iade edildi";
          if (!outcome.receiptNo.empty()) message += " · iade belgesi " + outcome.receiptNo;
          answer(RefundIssued{message, outcome.amountMinor, outcome.paymentType, textOrNone(outcome.receiptNo)});
        });
      });
    });
  });
}

} // namespace kuvel::api
