/*
 * Tests payments, receipts and refunds made through fiscal devices (ÖKC). PaymentTest keeps a
 * Story whose check is rebuilt from applied events, a simulated device that records its sales and
 * refunds, and a CheckWriter. The writer reads the current check and applies each emitted event to
 * the story as serialized JSON, so the check reflects every event as soon as the flow emits it.
 * Each test drives payWithFiscalDevice, refundPayment, receiptForCapturedPayments or
 * recoverPayments through these parts and then reads the check's payments and receipts, the
 * device's records and the log. Pure helpers such as payablePortion, mapDepartments,
 * decideRecovery, settleApprovedSale, paymentLogText and scrubVendorData are checked directly.
 */
#include "check_story.h"

#include "base/ids.h"

#include "domain/payment_flow.h"
#include "domain/receipts_refunds.h"
#include "domain/simulated_fiscal_device.h"

#include <boost/json/serialize.hpp>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;

namespace {

// Department number, tax category, rate and optional name; the rate scale matches taxRateBp, where
// 850 prints as %8.5.
const std::vector<FiscalDepartment> kDepartments{{1, "FOOD", 1000, "Yemek"}, {2, "DRINK", 2000, std::nullopt}};

struct PaymentTest : ::testing::Test {
  Story story;
  SimulatedFiscalDevice device;
  std::vector<PaymentLogEntry> log;
  // Events reach the check through Story::apply, the same path as the test's own events, so a
  // later read within one flow sees what the flow has already emitted.
  CheckWriter writer{[this]() -> const Check& { return story.check(); },
                     [this](const std::string& type, boost::json::object payload) { story.apply(type, boost::json::serialize(payload)); }};
  // MEAL_CARD has no configured method, and every other type maps to "m-" plus its enum name, for
  // example CASH to "m-CASH", matching the ids that request() and the tests use.
  MethodLookup methods = [](PaymentType t) -> std::optional<std::string> {
    if (t == PaymentType::MEAL_CARD) return std::nullopt;
    return "m-" + std::string(enumName(t));
  };

  // Lines a 10000, b 6000, c 4000 (10 %), and optionally a 10 % order discount.
  void openCheck(bool discount = false) {
    story.open();
    story.addLines(lineJson("a", 10000) + "," + lineJson("b", 6000) + "," + lineJson("c", 4000));
    // The discount of 2000 is 10 % of the 20000 gross.
    if (discount)
      story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"adj","adjustmentType":"DISCOUNT","amountMinor":2000,"reasonCode":"X"})");
  }

  // By default the whole check is paid by card on the simulated device, and every log entry is
  // collected for assertions.
  PaymentRequest request(PaymentType type = PaymentType::CARD) {
    PaymentRequest r;
    r.fiscal = &device;
    r.fiscalDeviceId = "fd1";
    r.departments = kDepartments;
    r.paymentType = type;
    r.paymentMethodId = "m-" + std::string(enumName(type));
    r.methodOf = methods;
    r.log = [this](const PaymentLogEntry& e) { log.push_back(e); };
    return r;
  }

  // The flow answers through a callback. If it has not answered by the time payWithFiscalDevice
  // returns, the test fails and an empty outcome is returned so that the later assertions still
  // run.
  PaymentOutcome pay(PaymentRequest r) {
    std::optional<PaymentOutcome> outcome;
    payWithFiscalDevice(writer, std::move(r), [&](PaymentOutcome o) { outcome = std::move(o); });
    EXPECT_TRUE(outcome) << "the flow did not finish";
    return outcome.value_or(PaymentOutcome{});
  }

  const CheckPayment& payment(const std::string& id) {
    for (const auto& p : story.check().payments)
      if (p.id == id) return p;
    throw std::runtime_error("no payment " + id);
  }
};

// A device that answers what the test says.
struct ScriptedDevice final : FiscalDevice {
  FiscalSaleResult result;
  LastTransaction last{std::nullopt, "NOT_FOUND", std::nullopt};
  void getCapabilities(DeviceReply<FiscalCapabilities> r) override { r(SimulatedFiscalDevice::defaultCapabilities()); }
  void getStatus(DeviceReply<FiscalStatus> r) override { r(FiscalStatus{}); }
  void sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> r) override {
    result.transactionId = request.transactionId;
    r(result);
  }
  void queryLastTransaction(DeviceReply<LastTransaction> r) override { r(last); }
  void refund(FiscalRefundRequest, DeviceReply<FiscalSaleResult> r) override { r(result); }
  void printXReport(DeviceReply<std::monostate> r) override { r(std::monostate{}); }
  void printZReport(DeviceReply<ZReportResult> r) override { r(ZReportResult{}); }
};

TEST_F(PaymentTest, PayingSomeLinesChargesTheirShareOfTheOrderDiscountAndTheLastLineTheRest) {
  openCheck(true); // gross 20000, due 18000
  auto portion = payablePortion(story.check(), std::vector<std::string>{"a", "b"});
  // The 2000 discount is shared by gross: 16000 of 20000 carries 1600, leaving 14400 to charge.
  EXPECT_EQ(portion.grossMinor, 16000);
  EXPECT_EQ(portion.amountMinor, 14400);
  EXPECT_EQ(portion.discountMinor, 1600);
  EXPECT_TRUE(portion.partial && portion.split);

  auto r = request();
  r.lineIds = std::vector<std::string>{"a", "b"};
  ASSERT_TRUE(pay(r).ok);
  EXPECT_EQ(device.sales().back().expectedTotalMinor, 14400);
  EXPECT_EQ(device.sales().back().discountMinor, 1600);
  // The receipt records which lines it paid.
  EXPECT_EQ(story.check().receipts.back().lineIds, (std::vector<std::string>{"a", "b"}));

  auto rest = payablePortion(story.check());
  EXPECT_EQ(rest.rootIds, std::vector<std::string>{"c"});
  // Line c carries whatever discount is left (2000 − 1600 = 400), so 4000 − 400 = 3600 are due.
  EXPECT_EQ(rest.amountMinor, 3600);
  EXPECT_TRUE(rest.split);
  // Each is refused: a is already paid, zz does not exist, and c is listed twice.
  for (const auto& ids : {std::vector<std::string>{"a"}, std::vector<std::string>{"zz"}, std::vector<std::string>{"c", "c"}}) {
    try {
      payablePortion(story.check(), ids);
      ADD_FAILURE() << "accepted " << ids.front();
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), "LINE_NOT_PAYABLE");
    }
  }
}

TEST(Departments, RowsTakeTheirCategoryAndRateElseTheRate) {
  std::vector<SaleLine> rows(3);
  rows[0].taxCategoryCode = "DRINK", rows[0].taxRateBp = 2000;
  rows[1].taxCategoryCode = "ALCOHOL", rows[1].taxRateBp = 2000;
  rows[2].taxCategoryCode = "FOOD", rows[2].taxRateBp = 1000;
  const std::vector<FiscalDepartment> departments{{5, "GENERAL", 2000, {}}, {6, "DRINK", 2000, {}}, {1, "FOOD", 1000, {}}};
  auto mapped = mapDepartments(rows, departments);
  // DRINK at 2000 matches both category and rate, so department 6 is chosen. ALCOHOL has no
  // department of its own and falls back to the first one with rate 2000, which is 5.
  EXPECT_EQ(mapped[0].departmentNo, 6);
  EXPECT_EQ(mapped[1].departmentNo, 5);
  EXPECT_EQ(mapped[2].departmentNo, 1);
  // No department has rate 850 under any category, so mapping fails, and the message shows the
  // rate as %8.5.
  rows[2].taxRateBp = 850;
  try {
    mapDepartments(rows, departments);
    ADD_FAILURE();
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), "DEPARTMENT_MISSING");
    EXPECT_EQ(std::string(e.what()), "no ÖKC department for FOOD %8.5");
  }
}

TEST_F(PaymentTest, OutcomesOfTheDeviceBecomeEvents) {
  struct Case {
    SimulatedStep step;
    bool ok;
    std::string message;
    PaymentStatus status;
    std::optional<std::string> failure;
  };
  // A crash after approval still ends captured with a receipt. A crash before the device fails the
  // payment as NOT_REACHED_DEVICE, even though the device's last transaction is another check's
  // approved sale.
  const Case cases[] = {
      {SimulatedStep::APPROVE, true, "", PaymentStatus::CAPTURED, std::nullopt},
      {SimulatedStep::DECLINE, false, "Kart reddedildi", PaymentStatus::FAILED, "Kart reddedildi"},
      {SimulatedStep::CRASH_AFTER_APPROVE, true, "", PaymentStatus::CAPTURED, std::nullopt},
      {SimulatedStep::CRASH_BEFORE_DEVICE, false, "POS cihazına ulaşılamadı.", PaymentStatus::FAILED, "NOT_REACHED_DEVICE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    story = Story();
    device = SimulatedFiscalDevice({SimulatedStep::APPROVE}); // an earlier sale of another check is the device's last
    openCheck();
    FiscalSaleRequest other;
    other.transactionId = newId(1);
    // The earlier sale uses up the APPROVE step, so the step added next is the one this payment
    // meets.
    device.sale(other, [](auto) {});
    device.addSteps({c.step});
    auto outcome = pay(request());
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.message, c.message);
    const auto& p = story.check().payments.at(0);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.failureReason, c.failure);
    // A receipt exists only when the payment went through.
    EXPECT_EQ(story.check().receipts.size(), c.ok ? 1u : 0u);
    if (c.ok) {
      EXPECT_EQ(story.check().status, CheckStatus::PAID);
    }
  }
}

// The process ends after PAYMENT_STARTED, before the device's answer arrives; at the next start the
// payment is settled from the device's last transaction.
TEST_F(PaymentTest, APaymentLeftInFlightIsRecoveredFromTheDevicesLastTransaction) {
  enum class Before { NOTHING, OLDER_SALE };
  struct Case {
    std::string name;
    Before before;
    SimulatedStep step;
    bool laterSaleOnDevice;
    RecoveryResult result;
    PaymentStatus status;
    std::optional<std::string> failure;
  };
  // UNKNOWN cases: a device that reports no transaction at all, and one whose last sale is newer
  // than the pending payment; neither can confirm what happened to it.
  const Case cases[] = {
      {"approved", Before::NOTHING, SimulatedStep::APPROVE, false, RecoveryResult::RESOLVED, PaymentStatus::CAPTURED, std::nullopt},
      {"declined", Before::NOTHING, SimulatedStep::DECLINE, false, RecoveryResult::RESOLVED, PaymentStatus::FAILED, "Kart reddedildi"},
      {"never reached a device whose last sale is older", Before::OLDER_SALE, SimulatedStep::CRASH_BEFORE_DEVICE, false,
       RecoveryResult::RESOLVED, PaymentStatus::FAILED, "NOT_REACHED_DEVICE"},
      // "Not found" without a transaction is also what a driver says that forgot its last sale.
      {"a device that knows no transaction at all", Before::NOTHING, SimulatedStep::CRASH_BEFORE_DEVICE, false,
       RecoveryResult::UNKNOWN, PaymentStatus::UNKNOWN, std::nullopt},
      {"approved, then the device sold again", Before::NOTHING, SimulatedStep::APPROVE, true, RecoveryResult::UNKNOWN,
       PaymentStatus::UNKNOWN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    story = Story();
    device = SimulatedFiscalDevice({c.step});
    if (c.before == Before::OLDER_SALE) {
      // The older sale takes the APPROVE step, so the pending payment meets c.step.
      device = SimulatedFiscalDevice({SimulatedStep::APPROVE, c.step});
      FiscalSaleRequest older;
      older.transactionId = "0192f5a0-0000-7000-8000-000000000999"; // made long before this payment
      device.sale(older, [](auto) {});
    }
    openCheck();
    // Held answers never reach the flow, so the payment stays PENDING, just as if the process had
    // ended.
    device.holdAnswers(true);
    bool finished = false;
    payWithFiscalDevice(writer, request(), [&](PaymentOutcome) { finished = true; });
    ASSERT_EQ(story.check().payments.at(0).status, PaymentStatus::PENDING);
    device.dropHeldAnswers(); // the process is gone
    device.holdAnswers(false);
    // Another sale after the pending one makes the device's last transaction belong to someone
    // else.
    if (c.laterSaleOnDevice) {
      FiscalSaleRequest next;
      next.transactionId = newId();
      device.sale(next, [](auto) {});
    }
    std::optional<Recovery> recovery;
    // Recovery settles pending payments from the device's last transaction and reports through its
    // own callback.
    recoverPayments(writer, device, "fd1", methods, [&](Recovery r) { recovery = r; });
    ASSERT_TRUE(recovery);
    // The dropped answer never reaches the original flow, so its callback stays silent.
    EXPECT_FALSE(finished);
    EXPECT_EQ(recovery->result, c.result);
    const auto& p = story.check().payments.at(0);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.failureReason, c.failure);
    EXPECT_EQ(story.check().receipts.size(), c.status == PaymentStatus::CAPTURED ? 1u : 0u);
    if (c.result == RecoveryResult::UNKNOWN) {
      // Each unresolved payment gets an alert for staff that names its id.
      EXPECT_EQ(recovery->alerts.at(0), "Ödeme " + p.id + " için ÖKC sonucu belirsiz; cihazı kontrol edin.");
    }
  }
}

TEST_F(PaymentTest, ADeviceTotalOtherThanExpectedIsNeverCaptured) {
  openCheck();
  ScriptedDevice scripted;
  scripted.result.outcome = "APPROVED";
  // Ten minor units short of the expected 20000.
  scripted.result.totalMinor = 19990;
  auto r = request();
  r.fiscal = &scripted;
  auto outcome = pay(r);
  EXPECT_EQ(outcome.reason, "UNKNOWN");
  EXPECT_EQ(outcome.message, "ÖKC toplamı uyuşmadı; görevli kontrol edecek.");
  EXPECT_EQ(story.check().payments.at(0).status, PaymentStatus::UNKNOWN);
  EXPECT_EQ(paymentLogText(log.back()), "ÖKC toplamı uyuşmadı: beklenen 20000, cihaz 19990");

  // Recovery holds recorded amounts to the same rule: a small difference is not settled either.
  LastTransaction last{story.check().payments.at(0).transactionId, "APPROVED", scripted.result};
  last.result->receiptNo = "0042";
  // Fed the same mismatched total, recovery emits nothing because the payment is already UNKNOWN,
  // and raises an alert that names the receipt number.
  auto decision = decideRecovery(story.check().payments, last, "fd1", methods);
  EXPECT_TRUE(decision.events.empty()); // already UNKNOWN
  EXPECT_EQ(decision.alert, "Ödeme " + last.transactionId.value() + ": cihazın gösterdiği fiş (0042) başka tutarda; cihazı kontrol edin.");
}

TEST_F(PaymentTest, TendersTheDevicePaidDifferentlyAreBookedAsTheDevicePaid) {
  openCheck();
  ScriptedDevice scripted;
  scripted.result.outcome = "APPROVED";
  scripted.result.receiptNo = "0007";
  scripted.result.paidByType = {{PaymentType::CASH, 20000}};
  auto r = request();
  r.fiscal = &scripted;
  // The tenders plan 15000 by card and 5000 in cash, but the device reports 20000 paid in cash.
  r.tenders = {{PaymentType::CARD, "m-CARD", 15000}, {PaymentType::CASH, "m-CASH", 5000}};
  auto outcome = pay(r);
  ASSERT_TRUE(outcome.ok) << outcome.message;
  const auto& payments = story.check().payments;
  ASSERT_EQ(payments.size(), 3u);
  // Both planned payments fail, and a third payment of the type and amount the device reported is
  // captured. The receipt lists only that payment.
  EXPECT_EQ(payments[0].failureReason, "PAID_DIFFERENTLY_ON_DEVICE");
  EXPECT_EQ(payments[1].failureReason, "PAID_DIFFERENTLY_ON_DEVICE");
  EXPECT_EQ(payments[2].paymentType, PaymentType::CASH);
  EXPECT_EQ(payments[2].amountMinor, 20000);
  EXPECT_EQ(payments[2].status, PaymentStatus::CAPTURED);
  EXPECT_EQ(story.check().receipts.at(0).paymentIds, std::vector<std::string>{payments[2].id});
}

TEST(SettleApprovedSale, ChangeHandedBackIsNoDifferentPaymentButAnUnbookableOneGoesToStaff) {
  CheckPayment cash;
  cash.id = cash.transactionId = "p1";
  cash.paymentMethodId = "m-CASH";
  cash.amountMinor = 8000;
  FiscalSaleResult result;
  result.outcome = "APPROVED";
  result.paidByType = {{PaymentType::CASH, 10000}};
  // The device took 10000 in cash against an 8000 payment. The 2000 extra is treated as change:
  // the payment is captured, and the second event's totalMinor stays 8000.
  auto settled = settleApprovedSale(std::span(&cash, 1), result, "fd1", {});
  EXPECT_EQ(settled.paymentIds, std::vector<std::string>{"p1"});
  ASSERT_EQ(settled.events.size(), 2u);
  EXPECT_EQ(settled.events[0].type, "PAYMENT_CAPTURED");
  EXPECT_EQ(settled.events[1].payload.at("totalMinor"), 8000);

  // With an empty method lookup, no method can be found for meal cards, so nothing is booked, the
  // payment is marked UNKNOWN and staff are alerted.
  result.paidByType = {{PaymentType::MEAL_CARD, 8000}}; // no meal-card method configured
  auto unbookable = settleApprovedSale(std::span(&cash, 1), result, "fd1", {});
  EXPECT_TRUE(unbookable.paymentIds.empty());
  ASSERT_EQ(unbookable.events.size(), 1u);
  EXPECT_EQ(unbookable.events[0].type, "PAYMENT_MARKED_UNKNOWN");
  EXPECT_TRUE(unbookable.alert);
}

// A driver that checks the sale itself and refuses it before sending anything to the device.
struct RefusingDevice final : FiscalDevice {
  void getCapabilities(DeviceReply<FiscalCapabilities> r) override { r(SimulatedFiscalDevice::defaultCapabilities()); }
  void getStatus(DeviceReply<FiscalStatus> r) override { r(FiscalStatus{}); }
  // Throws inside sale without ever calling the reply.
  void sale(FiscalSaleRequest, DeviceReply<FiscalSaleResult>) override {
    throw DomainError("PAYMENT_MISMATCH", "Ödemeler fiş tutarını karşılamıyor.");
  }
  void queryLastTransaction(DeviceReply<LastTransaction> r) override { r(LastTransaction{std::nullopt, "NOT_FOUND", std::nullopt}); }
  void refund(FiscalRefundRequest, DeviceReply<FiscalSaleResult> r) override { r(DeviceFailure{"not used"}); }
  void printXReport(DeviceReply<std::monostate> r) override { r(std::monostate{}); }
  void printZReport(DeviceReply<ZReportResult> r) override { r(ZReportResult{}); }
};

TEST_F(PaymentTest, ASaleTheDriverRefusesBeforeSendingFailsItsPaymentsAtOnce) {
  openCheck();
  RefusingDevice refusing;
  auto r = request();
  r.fiscal = &refusing;
  const auto outcome = pay(r);
  // The thrown error becomes a DEVICE_ERROR outcome carrying the driver's message, and the payment
  // is failed at once instead of being left PENDING.
  EXPECT_EQ(outcome.reason, "DEVICE_ERROR");
  EXPECT_EQ(outcome.message, "Ödemeler fiş tutarını karşılamıyor.");
  ASSERT_EQ(story.check().payments.size(), 1u);
  EXPECT_EQ(story.check().payments[0].status, PaymentStatus::FAILED) << "nothing is left in flight for staff to settle";
  EXPECT_EQ(story.check().payments[0].failureReason, "NOT_REACHED_DEVICE");
}

TEST_F(PaymentTest, PreparationFailuresEmitNothing) {
  openCheck();
  struct Case {
    std::function<void(PaymentRequest&)> change;
    std::string message;
  };
  // Tenders 10000 + 9000 fall short of 20000. A single FOOD department at 2000 cannot cover the
  // lines. A zero tender, a negative tender and two maxSafeInteger tenders, whose sum leaves the
  // safe range, all get the must-be-positive message. 20001 is one minor unit above the check.
  const Case cases[] = {
      {[](PaymentRequest& r) { r.tenders = {{PaymentType::CARD, "m", 10000}, {PaymentType::CASH, "m", 9000}}; },
       "ödemeler (190.00) fişin tutarını (200.00) karşılamıyor"},
      {[](PaymentRequest& r) { r.departments = {{1, "FOOD", 2000, {}}}; }, "Kasa cihazı ayarı eksik; görevli kontrol edecek."},
      {[](PaymentRequest& r) { r.tenders = {{PaymentType::CASH, "m", 20000}, {PaymentType::CASH, "m", 0}}; },
       "Ödeme tutarı sıfırdan büyük olmalı."},
      {[](PaymentRequest& r) { r.tenders = {{PaymentType::CASH, "m", -1}}; }, "Ödeme tutarı sıfırdan büyük olmalı."},
      {[](PaymentRequest& r) { r.tenders = {{PaymentType::CASH, "m", maxSafeInteger}, {PaymentType::CASH, "m", maxSafeInteger}}; },
       "Ödeme tutarı sıfırdan büyük olmalı."},
      {[](PaymentRequest& r) { r.amountMinor = 20001; }, "ödemeler (200.01) fişin tutarını (200.00) aşıyor"},
  };
  for (const auto& c : cases) {
    auto r = request();
    c.change(r);
    auto outcome = pay(r);
    EXPECT_EQ(outcome.reason, "DEVICE_ERROR");
    EXPECT_EQ(outcome.message, c.message);
    // The story is not reset between cases, so this also shows that no earlier case left a payment
    // behind.
    EXPECT_TRUE(story.check().payments.empty());
  }
}

// Lines a and b of 10000 each, with a 2000 discount, so the one card charge is 18000.
TEST_F(PaymentTest, RefundsReturnWhatTheGuestPaidForTheLines) {
  story.open();
  story.addLines(lineJson("a", 10000) + "," + lineJson("b", 10000));
  story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"adj","adjustmentType":"DISCOUNT","amountMinor":2000,"reasonCode":"X"})");
  ASSERT_TRUE(pay(request()).ok);
  const std::string charge = story.check().payments.at(0).id;

  auto refund = [&](std::vector<std::string> lines) {
    RefundRequest r;
    r.fiscal = &device;
    r.fiscalDeviceId = "fd1";
    r.departments = kDepartments;
    r.refundedPaymentId = charge;
    r.lineIds = std::move(lines);
    r.inCashMethodId = "m-CASH";
    std::optional<RefundOutcome> out;
    refundPayment(writer, r, [&](RefundOutcome o) { out = o; });
    // value() throws if refundPayment has not answered by the time it returns.
    return out.value();
  };
  auto first = refund({"a"});
  ASSERT_TRUE(first.ok) << first.message;
  // Line a's 10000 less its 1000 share of the discount; the refund goes out under the cash method
  // from inCashMethodId.
  EXPECT_EQ(first.amountMinor, 9000);
  EXPECT_EQ(first.paymentType, PaymentType::CASH);
  EXPECT_EQ(device.refunds().back().discountMinor, 1000);
  // The simulated device numbered the original sale's receipt 0001, and the refund points at it.
  EXPECT_EQ(device.refunds().back().originalReceiptNo, "0001");
  const auto& refunded = story.check().payments.back();
  EXPECT_EQ(refunded.direction, PaymentDirection::REFUND);
  EXPECT_EQ(refunded.paymentMethodId, "m-CASH");
  EXPECT_EQ(refunded.receiptId, story.check().receipts.back().id);
  EXPECT_EQ(story.check().receipts.back().paymentIds, std::vector<std::string>{refunded.id});

  // What is left of the charge would cover line a again; what is left of line a would not.
  const auto refundsBefore = device.refunds().size();
  // After the first refund, 9000 remain on the charge, enough for a again, but a was already
  // refunded. Both requests are refused before the device is asked.
  for (const std::vector<std::string>& again : {std::vector<std::string>{"a"}, std::vector<std::string>{"b", "a"}}) {
    auto twice = refund(again);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.message, "Seçilen ürünlerden biri bu ödemeden zaten iade edildi.");
  }
  EXPECT_EQ(device.refunds().size(), refundsBefore) << "the device was asked for a refund";
  auto rest = refund({"b"});
  ASSERT_TRUE(rest.ok) << rest.message;
  // Line b is worth another 9000, which uses up the charge.
  EXPECT_EQ(rest.amountMinor, 9000);
  EXPECT_EQ(refund({"b"}).message, "Bu ödemeden iade edilecek tutar kalmadı.");
}

TEST_F(PaymentTest, ARefundAboveWhatIsLeftOfTheChargeNamesBothAmounts) {
  story.open();
  story.addLines(lineJson("a", 10000) + "," + lineJson("b", 10000));
  story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"adj","adjustmentType":"DISCOUNT","amountMinor":2000,"reasonCode":"X"})");
  // Only line a is paid, 10000 less its 1000 share of the discount, so the charge is 9000.
  auto byLine = request();
  byLine.lineIds = std::vector<std::string>{"a"};
  ASSERT_TRUE(pay(byLine).ok);
  RefundRequest r;
  r.fiscal = &device;
  r.fiscalDeviceId = "fd1";
  r.departments = kDepartments;
  r.refundedPaymentId = story.check().payments.at(0).id;
  r.lineIds = {"a", "b"};
  std::optional<RefundOutcome> out;
  refundPayment(writer, r, [&](RefundOutcome o) { out = o; });
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->ok);
  // Lines a and b together come to 18000 after discount, which exceeds the 9000 charge; amounts
  // are shown with two decimals and the currency sign.
  EXPECT_EQ(out->message, "Seçilen ürünler (180.00 ₺) bu ödemeden iade edilebilecek tutarı (90.00 ₺) aşıyor; adisyonda indirim olabilir.");
}

TEST_F(PaymentTest, AReceiptWithAnotherTotalIsRecordedOnceAndReportedToStaff) {
  story.open(R"(POSTPAY)", R"(,"externalOrder":{"platform":"GETIR","orderId":"o1"})");
  story.addLines(lineJson("a", 10000));
  // A platform-prepaid payment that is already captured but has no receipt yet.
  story.apply("PAYMENT_STARTED", R"({"paymentId":"pp","paymentMethodId":"m","paymentType":"PLATFORM_PREPAID","amountMinor":10000})");
  story.apply("PAYMENT_CAPTURED", R"({"paymentId":"pp"})");
  ScriptedDevice scripted;
  scripted.result.outcome = "APPROVED";
  scripted.result.receiptNo = "0009";
  // Ten minor units short of the 10000 payment.
  scripted.result.totalMinor = 9990;
  ReceiptRequest r{&scripted, "fd1", kDepartments};
  std::optional<PaymentOutcome> out;
  receiptForCapturedPayments(writer, r, [&](PaymentOutcome o) { out = o; });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->reason, "UNKNOWN");
  ASSERT_EQ(story.check().receipts.size(), 1u);
  EXPECT_EQ(story.check().receipts[0].receiptNo, "0009");
  // The receipt was recorded despite the mismatch, so nothing is left to receipt and no second
  // receipt is added.
  receiptForCapturedPayments(writer, r, [&](PaymentOutcome o) { out = o; });
  EXPECT_EQ(out->message, "Fişi kesilecek ödeme yok");
  EXPECT_EQ(story.check().receipts.size(), 1u);

  story = Story();
  story.open(R"(POSTPAY)", R"(,"externalOrder":{"platform":"GETIR","orderId":"o1"})");
  story.addLines(lineJson("a", 10000));
  story.apply("PAYMENT_STARTED", R"({"paymentId":"pp","paymentMethodId":"m","paymentType":"PLATFORM_PREPAID","amountMinor":10000})");
  story.apply("PAYMENT_CAPTURED", R"({"paymentId":"pp"})");
  r.fiscal = &device;
  receiptForCapturedPayments(writer, r, [&](PaymentOutcome o) { out = o; });
  EXPECT_TRUE(out->ok) << out->message;
  // The external order's platform is passed to the device as the payment's provider.
  EXPECT_EQ(device.sales().back().payments.at(0).provider, "GETIR");
  EXPECT_EQ(device.sales().back().payments.at(0).amountMinor, 10000);
}

TEST(PaymentLog, TextsAndScrubbedVendorData) {
  PaymentLogEntry e;
  e.amountMinor = 12050;
  e.paymentType = PaymentType::CARD;
  struct Case {
    std::string event;
    std::function<void(PaymentLogEntry&)> fill;
    std::string text;
  };
  // 12050 prints as 120.50. An approval without a receipt number shows "-", and a device error
  // without a message shows "bilinmiyor".
  const Case cases[] = {
      {"SALE_STARTED", [](auto&) {}, "Ödeme başladı: 120.50 (CARD)"},
      {"SALE_APPROVED", [](auto&) {}, "Ödeme onaylandı: 120.50, fiş -"},
      {"SALE_DECLINED", [](auto& x) { x.outcome = "CANCELLED"; }, "Ödeme reddedildi: CANCELLED"},
      {"DEVICE_ERROR", [](auto&) {}, "ÖKC hatası: bilinmiyor"},
      {"RECOVERY", [](auto& x) { x.outcome = "RESOLVED"; }, "Kurtarma: RESOLVED"},
  };
  for (const auto& c : cases) {
    auto entry = e;
    entry.event = c.event;
    c.fill(entry);
    EXPECT_EQ(paymentLogText(entry), c.text);
  }
  auto raw = boost::json::parse(R"({"PAN":"4543123412341234","maskedPan":"4543****1234","Track2":"x","cardPin":"1","expiryDate":"12/30",
    "rrn":"123","nested":{"a":1},"list":[1],"amount":5,"ok":true,"long":")" + std::string(250, 'x') + R"("})");
  auto scrubbed = scrubVendorData(raw);
  ASSERT_TRUE(scrubbed);
  // Of the eleven keys, maskedPan, rrn, amount, ok and long remain. PAN, Track2, cardPin,
  // expiryDate and the nested object and array are dropped.
  EXPECT_EQ(scrubbed->size(), 5u);
  EXPECT_TRUE(scrubbed->contains("maskedPan") && scrubbed->contains("rrn") && scrubbed->contains("amount") && scrubbed->contains("ok"));
  // The 250-character string is cut to 200.
  EXPECT_EQ(scrubbed->at("long").as_string().size(), 200u);
  // Both "PAN" and "pan" are dropped. When nothing is left, the result is empty instead of an
  // empty object.
  EXPECT_FALSE(scrubVendorData(boost::json::parse(R"({"pan":"1","list":[]})")));
}

} // namespace
