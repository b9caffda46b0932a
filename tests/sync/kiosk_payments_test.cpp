// Paying at the kiosk: the card path to a closed check, cash on the device, refused events, the
// record kept before the device is called, recovery after a restart, and refunds.
#include "sync/kiosk_fixture.h"

#include "domain/receipts_refunds.h"

using namespace kuvel;
using namespace kuvel::test;

TEST(KioskPayments, ACardPaymentSendsTheOrderToTheKitchenClosesAndStartsOver) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::bigMenuId));
  s.add(item(fallback::souffleId));
  // pay() settles the host, so the whole chain up to the closed check runs before it returns.
  const auto paid = f.pay(PaymentType::CARD);
  ASSERT_TRUE(paid.outcome.ok) << paid.outcome.message;
  // A kiosk with no remembered number starts at 900.
  EXPECT_EQ(paid.displayNumber, 900);
  // The campaign is applied before the payment starts, and the kitchen round goes out only after
  // the fiscal receipt.
  EXPECT_EQ(f.types(), (std::vector<std::string>{"CHECK_OPENED", "LINES_ADDED", "ADJUSTMENT_APPLIED", "PAYMENT_STARTED",
                                                 "PAYMENT_CAPTURED", "FISCAL_RECEIPT_ISSUED", "ROUND_SENT", "CHECK_CLOSED"}));
  const auto* check = s.checkState(paid.checkId);
  EXPECT_EQ(check->status, CheckStatus::CLOSED);
  // Worked: 25000 + 9000 − 4500 = 29500.
  EXPECT_EQ(check->totals.paidMinor, 25000 + 9000 - 4500) << "the campaign discount was applied before the payment";
  EXPECT_EQ(check->payments.front().paymentMethodId, fallback::cardPaymentMethodId);
  EXPECT_FALSE(check->tickets.empty());
  ASSERT_EQ(f.device.inner.sales().size(), 1u);
  EXPECT_EQ(f.device.inner.sales().front().headerLine, "Sipariş No: 900");
  // Once closed, the check leaves the session's current slot but stays among the known checks.
  EXPECT_EQ(s.check(), nullptr);
  EXPECT_TRUE(s.cart().empty());
  EXPECT_EQ(s.knownChecks().size(), 1u);
  // The session's own event list matches exactly what reached the outbox.
  EXPECT_EQ(s.events().size(), f.sent.size());
  EXPECT_FALSE(f.store.get(kUnsettledKey)) << "a closed check is settled";
}

TEST(KioskPayments, CashOnTheDevicePassesTheWholeDueAsTendered) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId, 3));
  // Here the payment is made in cash on the fiscal device, not at the counter.
  const auto paid = f.pay(PaymentType::CASH);
  ASSERT_TRUE(paid.outcome.ok) << paid.outcome.message;
  const auto& started = f.last("PAYMENT_STARTED")->envelope().payload;
  // Three ayran at 3000 each is 9000. The whole amount due is given as tendered, so no change is
  // computed.
  EXPECT_EQ(started.at("tenderedMinor").as_int64(), 9000);
  EXPECT_EQ(started.at("paymentMethodId").as_string(), fallback::cashPaymentMethodId);

  KioskFixture noCash;
  // This kiosk has no cash method id, so a cash payment is refused before anything is opened.
  noCash.cashMethod.reset();
  noCash.start().add(item(fallback::ayranId));
  const auto refused = noCash.pay(PaymentType::CASH);
  EXPECT_EQ(refused.outcome.reason, "DEVICE_ERROR");
  EXPECT_EQ(refused.outcome.message, "Nakit ödeme bu kioskta tanımlı değil.");
  EXPECT_TRUE(noCash.sent.empty()) << "no check is opened for a method the kiosk lacks";
}

TEST(KioskPayments, ARefusedEventReachesNothing) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId));
  // Holding answers keeps the first sale unanswered, so its payment stays in progress.
  f.device.inner.holdAnswers(true);
  s.payByCard(PaymentType::CARD, std::nullopt, [](sync::KioskPayment) {});
  f.host.settle(); // the first payment stays in flight
  const auto sentBefore = f.sent.size();
  const auto eventsBefore = s.events().size();
  const auto seqBefore = f.factory.lastDeviceSeq();
  // The check is copied here so it can be compared in full after the second tap.
  const auto checkBefore = *s.check();

  const auto second = f.pay(); // a second tap: its PAYMENT_STARTED is refused
  EXPECT_FALSE(second.outcome.ok);
  EXPECT_EQ(second.outcome.reason, "DEVICE_ERROR");
  EXPECT_EQ(f.sent.size(), sentBefore);
  EXPECT_EQ(s.events().size(), eventsBefore);
  EXPECT_EQ(f.factory.lastDeviceSeq(), seqBefore) << "the refused event gave its number back";
  EXPECT_EQ(*s.check(), checkBefore);
  // The one sale is the first payment's; the refused tap never reached the device.
  EXPECT_EQ(f.device.inner.sales().size(), 1u);
}

TEST(KioskPayments, TheDeviceIsCalledOnlyOnceTheCheckIsRecordedOnDisk) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId));
  std::optional<sync::KioskPayment> answer;
  // Nothing is settled yet, so the store write and the sale are both still pending.
  s.payByCard(PaymentType::CARD, std::nullopt, [&](sync::KioskPayment p) { answer = p; });
  EXPECT_TRUE(f.device.inner.sales().empty()) << "the record is not on disk yet";
  EXPECT_TRUE(f.store.get(kUnsettledKey)) << "the record is made before the device is called";
  // Settling writes the record, calls the device, then removes the record once the check closes.
  f.host.settle();
  ASSERT_TRUE(answer && answer->outcome.ok);
  EXPECT_EQ(f.device.inner.sales().size(), 1u);
  EXPECT_FALSE(f.host.disk.contains(kUnsettledKey)) << "settled and removed";

  KioskFixture failing;
  failing.start().add(item(fallback::ayranId));
  // Writes fail from here on, so the record cannot be stored, the device is never called, and the
  // payment is marked FAILED.
  failing.host.failWrites = true;
  const auto refused = failing.pay();
  EXPECT_EQ(refused.outcome.reason, "DEVICE_ERROR");
  EXPECT_TRUE(failing.device.inner.sales().empty()) << "no sale the kiosk could lose";
  EXPECT_EQ(failing.session->check()->payments.front().status, PaymentStatus::FAILED);
}

TEST(KioskPayments, ARestartedKioskSettlesWhatTheGuestLeftInFlight) {
  struct Case {
    const char* what;
    domain::SimulatedStep step;
    domain::RecoveryResult recovered;
    CheckStatus status;
    std::vector<std::string> after; // events the recovery makes
  };
  // In the crash-after-approve case the device took the money, and recovery can find the sale and
  // close the check.
  for (const auto& c : {Case{"approved", domain::SimulatedStep::CRASH_AFTER_APPROVE, domain::RecoveryResult::RESOLVED, CheckStatus::CLOSED,
                             {"PAYMENT_CAPTURED", "FISCAL_RECEIPT_ISSUED", "ROUND_SENT", "CHECK_CLOSED"}},
                        // A device that has no record of any sale cannot prove ours never reached it: staff decide.
                        Case{"never reached", domain::SimulatedStep::CRASH_BEFORE_DEVICE, domain::RecoveryResult::UNKNOWN, CheckStatus::OPEN, {}}}) {
    KioskFixture f;
    auto& s = f.start();
    s.add(item(fallback::cheeseburgerId));
    f.device.inner.addSteps({c.step});
    // The one lost query makes the payment's own outcome UNKNOWN. The next query, during recovery,
    // reaches the device.
    f.device.lostQueries = 1; // the device cannot say what happened
    const auto paid = f.pay();
    EXPECT_EQ(paid.outcome.reason, "UNKNOWN") << c.what;
    const std::string checkId = s.check()->id;
    // A reset leaves a check whose outcome is unknown open.
    s.reset();
    EXPECT_EQ(s.checkState(checkId)->status, CheckStatus::OPEN) << "a check that may hold money is not voided";

    // The new session rebuilds the check from the unsettled record in the store.
    auto& restarted = f.start();
    ASSERT_NE(restarted.checkState(checkId), nullptr) << c.what << ": read back from the store";
    const auto before = f.sent.size();
    EXPECT_EQ(f.recover(), c.recovered) << c.what;
    EXPECT_EQ(restarted.checkState(checkId)->status, c.status) << c.what;
    EXPECT_EQ(f.types(before), c.after) << c.what;
    const bool settled = c.recovered == domain::RecoveryResult::RESOLVED;
    // The record stays on disk exactly as long as recovery has not resolved the check.
    EXPECT_EQ(f.host.disk.contains(kUnsettledKey), !settled) << c.what << ": kept while the outcome is unknown";
    // A second recovery finds nothing once the check is resolved. While the outcome stays unknown,
    // it repeats the same answer.
    EXPECT_EQ(f.recover(), settled ? domain::RecoveryResult::NOTHING : c.recovered) << c.what;
  }
}

TEST(KioskPayments, RecoveryBooksWhatTheDeviceTookUnderItsOwnMethod) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId));
  f.device.inner.addSteps({domain::SimulatedStep::CRASH_AFTER_APPROVE});
  f.device.lostQueries = 1;
  f.pay(PaymentType::CARD);
  const std::string checkId = s.check()->id;
  // Set after the payment and before recovery, so the sale the recovery finds reads as paid by
  // meal card.
  f.device.reportPaidAs = PaymentType::MEAL_CARD; // the guest paid with a meal card on the device
  EXPECT_EQ(f.recover(), domain::RecoveryResult::RESOLVED);
  const auto* check = s.checkState(checkId);
  EXPECT_EQ(check->status, CheckStatus::CLOSED);
  // The card payment is marked failed with a reason, and a second payment is booked under the
  // meal-card method id.
  ASSERT_EQ(check->payments.size(), 2u);
  EXPECT_EQ(check->payments[0].failureReason, "PAID_DIFFERENTLY_ON_DEVICE");
  EXPECT_EQ(check->payments[1].paymentType, PaymentType::MEAL_CARD);
  EXPECT_EQ(check->payments[1].paymentMethodId, fallback::mealCardPaymentMethodId);
  EXPECT_EQ(s.check(), nullptr) << "the current guest's paid order is finished";
}

TEST(KioskPayments, RefundsACapturedPaymentOnTheKiosksDevice) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId, 2));
  const auto paid = f.pay();
  ASSERT_TRUE(paid.outcome.ok);
  const domain::Check check = *s.checkState(paid.checkId);

  std::optional<domain::RefundOutcome> refunded;
  // Refunds the first line of the captured payment, with manager-1 approving and no cash refund.
  s.refund(check, {paid.outcome.paymentId, {check.lines.front().id}, "manager-1", false}, [&](domain::RefundOutcome o) { refunded = o; });
  f.host.settle();
  ASSERT_TRUE(refunded && refunded->ok) << (refunded ? refunded->message : "no answer");
  // The one line is two ayran at 3000 each, so 6000.
  EXPECT_EQ(refunded->amountMinor, 6000);
  EXPECT_EQ(s.checkState(paid.checkId)->totals.refundedMinor, 6000);
  EXPECT_EQ(f.last("REFUND_ISSUED")->envelope().payload.at("approvedByUserId").as_string(), "manager-1");
  EXPECT_EQ(f.device.inner.refunds().size(), 1u);
}

TEST(KioskPayments, RefundsWaitForAnOpenOrderAndNeedACashMethodForCash) {
  KioskFixture f;
  // Without a cash method, a refund in cash has no method to book.
  f.cashMethod.reset();
  auto& s = f.start();
  s.add(item(fallback::ayranId));
  const auto paid = f.pay();
  const domain::Check check = *s.checkState(paid.checkId);
  // Asks for a refund of the captured payment with no line ids and no approver; inCash picks a
  // cash or card refund.
  auto ask = [&](bool inCash) {
    std::optional<domain::RefundOutcome> answer;
    s.refund(check, {paid.outcome.paymentId, {}, std::nullopt, inCash}, [&](domain::RefundOutcome o) { answer = o; });
    f.host.settle();
    return answer.value_or(domain::RefundOutcome{});
  };
  // A cash refund is refused because the kiosk lacks a cash method.
  EXPECT_EQ(ask(true).message, "Bu kioskta nakit ödeme yolu tanımlı değil.");
  s.add(item(fallback::ayranId));
  // A declined payment leaves this guest's check open.
  f.device.inner.addSteps({domain::SimulatedStep::DECLINE});
  f.pay(); // a guest's order is open now
  // While that order is open, even a card refund is refused.
  EXPECT_EQ(ask(false).message, "Kioskta yarım kalmış bir sipariş var; önce karşılama ekranına dönün.");
  // Neither refused refund reached the device.
  EXPECT_TRUE(f.device.inner.refunds().empty());
}
