#include "api/counter_extra_methods.h"
#include "api/counter_methods.h"

#include "base/money.h"
#include "base/money_text.h"
#include "domain/payable_portion.h"

#include <algorithm>

// A tender as the screen sends it, read straight into the session's request.
namespace kuvel::domain {
BOOST_DESCRIBE_STRUCT(TenderRequest, (), (paymentType, amountMinor, tenderedMinor, provider, accountId))
KUVEL_RECORD_NAME(TenderRequest)
} // namespace kuvel::domain

namespace kuvel::api::counter {
namespace {

// A payment's answer: done or not, what the screen says, and the check as it is now (null once
// closed and released). A refused guard answers as a refusal does.
struct PayAnswer {
  bool ok = false;
  std::string message;
  std::string paymentId;
  std::vector<std::string> paymentIds;
  Nullable<domain::Check> check;
  std::optional<std::string> reason; // DEVICE_ERROR, DECLINED or UNKNOWN when not ok
  std::optional<std::string> code;
  std::optional<bool> closed;
  std::optional<std::int64_t> changeMinor;
  std::optional<std::int64_t> displayNumber;
  std::optional<std::string> needsApproval;
  std::optional<std::int64_t> retryAfterSeconds;
  std::optional<std::vector<domain::IssuedVoucher>> vouchersIssued; // by a closing payment
};
KUVEL_RECORD(PayAnswer, (ok, message, paymentId, paymentIds, check, reason, code, closed, changeMinor, displayNumber, needsApproval,
                         retryAfterSeconds, vouchersIssued))

struct PayRequest {
  std::vector<domain::TenderRequest> tenders;
  std::optional<std::vector<std::string>> lineIds; // the lines paid; all when absent
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(PayRequest, (), (tenders, lineIds, approvingPin))

struct CashPay {
  std::int64_t tenderedMinor = 0;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(CashPay, (), (tenderedMinor, approvingPin))

struct CardPay {
  std::optional<PaymentType> paymentType; // CARD
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(CardPay, (), (paymentType, approvingPin))

struct LinesChosen {
  std::optional<std::vector<std::string>> lineIds;
};
BOOST_DESCRIBE_STRUCT(LinesChosen, (), (lineIds))

struct Payable {
  std::int64_t amountMinor = 0;
  std::int64_t grossMinor = 0;
  std::int64_t discountMinor = 0;
  bool partial = false;
};
KUVEL_RECORD(Payable, (amountMinor, grossMinor, discountMinor, partial))

struct OpenPayments {
  std::vector<domain::CheckPayment> payments;
};
BOOST_DESCRIBE_STRUCT(OpenPayments, (), (payments))

enum class Settled { NOTHING, PAID, FAILED, UNKNOWN };
BOOST_DESCRIBE_ENUM(Settled, NOTHING, PAID, FAILED, UNKNOWN)

struct Settlement {
  Settled state = Settled::NOTHING; // what the fiscal device said of the payments in flight
  bool closed = false;
  std::vector<std::string> alerts;
  Nullable<domain::Check> check;
};
KUVEL_RECORD(Settlement, (state, closed, alerts, check))

Settled settledOf(domain::SettleState state) {
  switch (state) {
  case domain::SettleState::NOTHING: return Settled::NOTHING;
  case domain::SettleState::PAID: return Settled::PAID;
  case domain::SettleState::FAILED: return Settled::FAILED;
  case domain::SettleState::UNKNOWN: return Settled::UNKNOWN;
  }
  return Settled::UNKNOWN;
}

PayAnswer payAnswer(runtime::SaleRuntime& runtime, const domain::PayResult& result) {
  PayAnswer answer{result.ok, result.message, result.paymentId, result.paymentIds, checkNow(runtime)};
  answer.reason = result.reason;
  answer.code = result.code;
  answer.closed = result.closed;
  answer.changeMinor = result.changeMinor;
  answer.displayNumber = result.displayNumber;
  if (result.closed.value_or(false) && !runtime.session().lastIssuedVouchers().empty()) answer.vouchersIssued = runtime.session().lastIssuedVouchers();
  return answer;
}

domain::PayDone payReply(runtime::SaleRuntime& runtime, const Answer<PayAnswer>& answer) {
  return [&runtime, answer](domain::PayResult result) { answer(payAnswer(runtime, result)); };
}

// Runs a payment when the person may take it (or a second person approved): payments are
// guarded by `payment.collect`.
// `pay` may run on a later turn (after an approving PIN was checked): it must own what it uses.
template <class F> void collecting(runtime::Boot& boot, const Answer<PayAnswer>& answer, const std::optional<std::string>& approvingPin, F pay) {
  auto* runtime = boot.saleRuntime();
  if (!runtime) return answer(PayAnswer{false, kNotConfigured});
  guard(*runtime, "payment.collect", approvingPin, std::nullopt, [runtime, answer, pay = std::move(pay)](Guarded decided) mutable {
    if (auto* refused = std::get_if<Refusal>(&decided)) {
      PayAnswer answered{false, refused->message};
      answered.check = checkNow(*runtime);
      answered.needsApproval = refused->needsApproval;
      answered.retryAfterSeconds = refused->retryAfterSeconds;
      return answer(answered);
    }
    pay(*runtime);
  });
}

// What each account is charged by the tenders, in the order they name them.
std::vector<std::pair<std::string, std::int64_t>> accountCharges(const std::vector<domain::TenderRequest>& tenders) {
  std::vector<std::pair<std::string, std::int64_t>> charges;
  for (const auto& t : tenders) {
    if (t.paymentType != PaymentType::ON_ACCOUNT || !t.accountId || t.amountMinor <= 0 || t.amountMinor > maxSafeInteger) continue;
    auto at = std::find_if(charges.begin(), charges.end(), [&](const auto& c) { return c.first == *t.accountId; });
    if (at == charges.end()) charges.emplace_back(*t.accountId, t.amountMinor);
    else at->second = std::min(maxSafeInteger, at->second + t.amountMinor);
  }
  return charges;
}

// An account whose risk action is BLOCK takes no charge over its limit, whatever the screen showed;
// an account that cannot be read takes none either. Answers the refusal, or nothing when all pass.
void checkAccountRisks(runtime::SaleRuntime& runtime, std::vector<std::pair<std::string, std::int64_t>> charges,
                       std::function<void(std::optional<Refusal>)> done, std::size_t next = 0) {
  if (next == charges.size()) return done(std::nullopt);
  const auto [accountId, amount] = charges[next];
  accountCharge(runtime.hubSend(), accountId, amount, [&runtime, charges, done, next](Outcome<AccountCharge> answer) {
    if (const auto* refused = answer.refused()) return done(*refused);
    const auto& charge = *answer.value();
    if (charge.risk == "BLOCK") {
      const auto* title = charge.account.if_contains("title");
      const auto* limit = charge.account.if_contains("riskLimitMinor");
      const std::string name = title && title->is_string() ? std::string(title->get_string()) : std::string("Cari");
      const std::int64_t limitMinor = limit && limit->is_int64() ? limit->get_int64() : 0;
      return done(refusalWithCode("ACCOUNT_BLOCKED", name + ": risk limiti (" + formatMoney(limitMinor) + ") " + formatMoney(charge.overMinor) +
                                                         " aşılıyor; veresiye yazılamaz."));
    }
    checkAccountRisks(runtime, charges, done, next + 1);
  });
}

void addPaying(ScreenApi& api, runtime::Boot& boot) {
  api.method<CashPay, PayAnswer>("session.payCash", [&boot](const CashPay& asked, Answer<PayAnswer> answer) {
    collecting(boot, answer, asked.approvingPin, [answer, tendered = asked.tenderedMinor](runtime::SaleRuntime& runtime) {
      runtime.session().payCash(tendered, payReply(runtime, answer));
    });
  });
  api.method<CardPay, PayAnswer>("session.payCard", [&boot](const CardPay& asked, Answer<PayAnswer> answer) {
    collecting(boot, answer, asked.approvingPin, [answer, type = asked.paymentType.value_or(PaymentType::CARD)](runtime::SaleRuntime& runtime) {
      runtime.session().payCard(type, payReply(runtime, answer));
    });
  });
  api.method<PayRequest, PayAnswer>("session.pay", [&boot](const PayRequest& asked, Answer<PayAnswer> answer) {
    collecting(boot, answer, asked.approvingPin, [answer, asked](runtime::SaleRuntime& runtime) {
      checkAccountRisks(runtime, accountCharges(asked.tenders), [&runtime, answer, asked](std::optional<Refusal> refused) {
        if (!refused) return runtime.session().pay(asked.tenders, asked.lineIds, payReply(runtime, answer));
        PayAnswer answered{false, refused->message};
        answered.check = checkNow(runtime);
        answered.code = refused->code;
        answer(answered);
      });
    });
  });
  api.method<LinesChosen, Outcome<Payable>>("session.payable", [&boot](const LinesChosen& asked, Answer<Outcome<Payable>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      if (!check) return answer(noCheck());
      try {
        const auto portion = domain::payablePortion(*check, asked.lineIds);
        answer(Payable{portion.amountMinor, portion.grossMinor, portion.discountMinor, portion.partial});
      } catch (const DomainError& error) {
        answer(refusalWithCode(error.code(), error.what()));
      }
    });
  });
}

// Payments left in flight (the device never answered): list them, ask the device, or fail them
// once staff confirm the device issued no receipt.
void addInFlight(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<OpenPayments>>("session.openPayments", [&boot](const Empty&, Answer<Outcome<OpenPayments>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      OpenPayments open;
      if (runtime.session().current()) open.payments = runtime.session().openPayments();
      answer(open);
    });
  });
  api.method<Empty, Outcome<Settlement>>("session.settle", [&boot](const Empty&, Answer<Outcome<Settlement>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      runtime.session().settlePayments([&runtime, answer](domain::SettleResult result) {
        answer(Settlement{settledOf(result.state), result.closed, result.alerts, checkNow(runtime)});
      });
    });
  });
  api.method<Approving, CheckOutcome>("session.dropOpenPayments", [&boot](const Approving& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // A dropped payment may have been charged after all: someone who may give money back decides.
      guarded(runtime, answer, "payment.refund", asked.approvingPin, [&runtime, answer](std::optional<std::string> approvedBy) {
        act(answer, runtime, [&] {
          const auto* check = runtime.session().current();
          const std::string number = check ? std::to_string(check->displayNumber) : "?";
          runtime.session().dropOpenPayments();
          logStaffAction(runtime, "Açık ödemeler düşüldü (adisyon " + number + ")", approvedBy);
        });
      });
    });
  });
}

} // namespace

void addSessionPaymentMethods(ScreenApi& api, runtime::Boot& boot) {
  addPaying(api, boot);
  addInFlight(api, boot);
}

} // namespace kuvel::api::counter
