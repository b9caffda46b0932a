// The cashier session's payments: tenders and change, closing, recovery, points, vouchers and
// payments a terminal took.
#include "cashier_fixture.h"

#include "base/instant.h"

#include <limits>

using namespace kuvel;
using namespace kuvel::domain;
using namespace kuvel::domain::testing;
namespace json = boost::json;

namespace {

using CashierPaymentsTest = CashierFixture;

TEST_F(CashierPaymentsTest, CardAndCashTendersCloseTheCheckWithTheCashChange) {
  const std::string id = open();
  add("soup");
  const auto result = answerOf<PayResult>([&](PayDone done) {
    // Due is 10000. Card 6000 and cash 4000 cover it; the cash tender of 5000 against 4000 applied
    // yields change 1000.
    session.pay({{PaymentType::CARD, 6000}, {PaymentType::CASH, 4000, 5000}}, std::nullopt, done);
  });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.closed, true);
  EXPECT_EQ(result.changeMinor, 1000);
  // 920 is the first number of the session's local range, as the numbering test shows.
  EXPECT_EQ(result.displayNumber, 920);
  EXPECT_EQ(session.current(), nullptr);
  EXPECT_EQ(stored(id).status, CheckStatus::CLOSED);
  EXPECT_EQ(stored(id).payments.size(), 2u);
  EXPECT_EQ(stored(id).rounds.size(), 1u) << "a counter sale goes to the kitchen when it is paid";
  EXPECT_EQ(outbox.back().envelope().type, "CHECK_CLOSED");
}

TEST_F(CashierPaymentsTest, PayingPartOfTheDueLeavesTheCheckOpen) {
  const std::string id = open();
  add("soup");
  add("cola");
  // Second line, after soup.
  const std::string cola = check().lines[1].id;
  const auto result = answerOf<PayResult>([&](PayDone done) {
    // Only the selected line's 4000 is paid, so the soup's 10000 stays due and the check stays
    // current.
    session.pay({{PaymentType::CASH, 4000, 4000}}, std::vector<std::string>{cola}, done);
  });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.closed, false);
  EXPECT_EQ(result.changeMinor, 0);
  EXPECT_EQ(check().id, id);
  EXPECT_EQ(check().totals.dueMinor, 10000);
}

TEST_F(CashierPaymentsTest, CashBelowTheDueIsRefusedBeforeAnythingHappens) {
  open();
  add("soup");
  const std::size_t before = outbox.size();
  // 9999 is one below the 10000 due. It must be refused before any event or device sale.
  const auto refused = answerOf<PayResult>([&](PayDone done) { session.payCash(9999, done); });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, "TENDERED_TOO_SMALL");
  EXPECT_EQ(refused.message, "alınan nakit tutardan az");
  EXPECT_EQ(outbox.size(), before);
  EXPECT_TRUE(device.sales().empty());

  const auto paid = answerOf<PayResult>([&](PayDone done) { session.payCash(20000, done); });
  ASSERT_TRUE(paid.ok) << paid.message;
  // 20000 tendered minus 10000 due gives change 10000.
  EXPECT_EQ(paid.changeMinor, 10000);
  EXPECT_EQ(paid.closed, true);
}

TEST_F(CashierPaymentsTest, TendersOfNothingOrBelowAreRefusedAndLeaveNoPayment) {
  open();
  add("cola"); // 40,00
  // Case one pairs a valid tender with a zero tender, case two is negative, and case three has two
  // positive card tenders each at the safe-integer maximum. All three are rejected whole with one
  // message, and none of the valid tenders is recorded.
  const std::vector<TenderRequest> cases[] = {
      {{PaymentType::CASH, 4000, 4000}, {PaymentType::CASH, 0}},
      {{PaymentType::CASH, -1}},
      {{PaymentType::CARD, maxSafeInteger}, {PaymentType::CARD, maxSafeInteger}},
  };
  const std::size_t before = outbox.size();
  for (const auto& tenders : cases) {
    const auto refused = answerOf<PayResult>([&](PayDone done) { session.pay(tenders, std::nullopt, done); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Ödeme tutarı sıfırdan büyük olmalı.");
  }
  EXPECT_EQ(outbox.size(), before);
  EXPECT_TRUE(check().payments.empty());
  EXPECT_TRUE(device.sales().empty());
}

// Kebab 7500 plus cola 4000 is 11500. Comping the kebab leaves 4000; comping it twice is refused;
// voiding it drops the comp adjustment and leaves the total at 4000, which cash then settles
// exactly.
TEST_F(CashierPaymentsTest, AVoidedCompedLineTakesItsCompAndTheRestIsPaidAndClosed) {
  const std::string id = open();
  add("kebab"); // 75,00
  add("cola");  // 40,00
  const std::string kebab = check().lines[0].id;
  session.applyDiscount({kebab, true, std::nullopt, std::nullopt}, "IKRAM", std::nullopt);
  EXPECT_EQ(check().totals.totalMinor, 4000);
  expectRefused([&] { session.applyDiscount({kebab, true, std::nullopt, std::nullopt}, "IKRAM", std::nullopt); }, "LINE_COMPED",
                "Bu ürün zaten ikram edildi");
  session.voidLine(kebab, "WRONG", std::nullopt);
  EXPECT_EQ(check().totals.totalMinor, 4000);
  EXPECT_TRUE(check().adjustments.empty());

  const auto paid = answerOf<PayResult>([&](PayDone done) { session.payCash(4000, done); });
  ASSERT_TRUE(paid.ok) << paid.message;
  EXPECT_EQ(paid.closed, true);
  EXPECT_EQ(stored(id).status, CheckStatus::CLOSED);
  EXPECT_EQ(stored(id).payments.at(0).amountMinor, 4000);
}

TEST_F(CashierPaymentsTest, ACompTakesWhatIsStillChargedForALineAndAnEditTakesItsDiscounts) {
  open();
  add("kebab");
  add("cola");
  const std::string kebab = check().lines[0].id;
  // 1000 basis points is 10 %, taking 750 off the 7500 kebab.
  session.applyDiscount({kebab, false, 1000, std::nullopt}, "OTHER", std::nullopt); // 10 %: 7,50
  // A comp takes what is still charged: 7500 minus 750 is 6750.
  EXPECT_EQ(session.discountAmount({kebab, true, std::nullopt, std::nullopt}), 6750);
  // One minor unit above what the line still owes.
  expectRefused([&] { session.applyDiscount({kebab, false, std::nullopt, 6751}, "OTHER", std::nullopt); }, "AMOUNT_TOO_LARGE");
  // Cases are a percentage above 10000 basis points, a negative percentage, a negative amount, and
  // a check-level amount at the int64 maximum.
  const DiscountRequest outOfRange[] = {{kebab, false, 10001, std::nullopt},
                                        {kebab, false, -1, std::nullopt},
                                        {kebab, false, std::nullopt, -5},
                                        {std::nullopt, false, std::nullopt, std::numeric_limits<std::int64_t>::max()}};
  for (const auto& request : outOfRange) expectRefused([&] { session.applyDiscount(request, "OTHER", std::nullopt); }, "AMOUNT_INVALID");
  const auto weight = session.discountWeight({kebab, false, 1000, std::nullopt});
  // The existing 750 plus a further 10 % of the 7500 base gives 1500.
  EXPECT_EQ(weight.amountMinor, 1500) << "the discount already on the line counts";
  EXPECT_EQ(weight.baseMinor, 7500);

  // The edit replaces the line with a copy at quantity 2: 2 × 7500 + 4000 = 19000, and the old
  // line's discount is gone with it.
  const std::string copy = session.updateUnsentLine(kebab, 2, std::nullopt);
  EXPECT_TRUE(check().adjustments.empty()) << "the edited line's discount went with the old line";
  EXPECT_EQ(check().totals.totalMinor, 19000);
  // On the copy, 10 % of 15000 is 1500, with no earlier discount added.
  EXPECT_EQ(session.discountWeight({copy, false, 1000, std::nullopt}).amountMinor, 1500);
}

// A device that took a card sale, lost the connection before answering, and reports afterwards
// that the guest paid the whole amount by bank transfer.
struct TransferDevice final : FiscalDevice {
  // Until a sale arrives, the last transaction reports NOT_FOUND.
  LastTransaction last{std::nullopt, "NOT_FOUND", std::nullopt};
  void getCapabilities(DeviceReply<FiscalCapabilities> r) override { r(SimulatedFiscalDevice::defaultCapabilities()); }
  void getStatus(DeviceReply<FiscalStatus> r) override { r(FiscalStatus{}); }
  // Never calls the reply, so the payment stays open. It only records an approved transaction
  // whose whole total was paid by bank transfer, for queryLastTransaction to return.
  void sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult>) override {
    FiscalSaleResult result;
    result.outcome = std::string(kApproved);
    result.transactionId = request.transactionId;
    result.receiptNo = "0042";
    result.zNo = "0001";
    result.totalMinor = request.expectedTotalMinor;
    result.paidByType = {{PaymentType::BANK_TRANSFER, request.expectedTotalMinor}};
    last = {request.transactionId, std::string(kApproved), result};
  }
  void queryLastTransaction(DeviceReply<LastTransaction> r) override { r(last); }
  void refund(FiscalRefundRequest, DeviceReply<FiscalSaleResult> r) override { r(DeviceFailure{"no"}); }
  void printXReport(DeviceReply<std::monostate> r) override { r(std::monostate{}); }
  void printZReport(DeviceReply<ZReportResult> r) override { r(ZReportResult{}); }
};

TEST_F(CashierPaymentsTest, RecoveryBooksABankTransferUnderTheBankTransferMethod) {
  TransferDevice transfer;
  CashierSession counter{config(&transfer), factory};
  const std::string id = open(ServiceType::TAKEAWAY, std::nullopt, &counter);
  OrderItemInput soup;
  soup.productId = "soup";
  counter.addItem(soup);
  bool answered = false;
  // The callback must not run, because the device's sale never replies.
  counter.payCard(PaymentType::CARD, [&](PayResult) { answered = true; });
  EXPECT_FALSE(answered) << "the device never answered";
  ASSERT_EQ(counter.openPayments().size(), 1u);

  // Settlement recovers through the device's last transaction and books what that transaction
  // reports. The bank-transfer type maps to the fourth method id in the fixture config.
  const auto settled = answerOf<SettleResult>([&](std::function<void(SettleResult)> done) { counter.settlePayments(done); });
  EXPECT_EQ(settled.state, SettleState::PAID);
  EXPECT_TRUE(settled.closed);
  const Check& done = stored(id);
  EXPECT_EQ(done.status, CheckStatus::CLOSED);
  const auto captured = std::find_if(done.payments.begin(), done.payments.end(),
                                     [](const CheckPayment& p) { return p.status == PaymentStatus::CAPTURED; });
  ASSERT_NE(captured, done.payments.end());
  EXPECT_EQ(captured->paymentType, PaymentType::BANK_TRANSFER);
  EXPECT_EQ(captured->paymentMethodId, "m-bank");
}

TEST_F(CashierPaymentsTest, DroppedPaymentsFailSoTheCheckCanBePaidAgain) {
  // Answers are held, so payCard leaves a pending payment; dropping them and then the open
  // payments fails it.
  device.holdAnswers(true);
  open();
  add("tea");
  session.payCard(PaymentType::CARD, [](PayResult) {});
  device.dropHeldAnswers();
  session.dropOpenPayments();
  EXPECT_TRUE(session.openPayments().empty());
  EXPECT_EQ(check().payments[0].failureReason, "NO_RECEIPT_ON_DEVICE");
  // The failed payment no longer counts, so the tea's full 300 is due again.
  EXPECT_EQ(check().totals.dueMinor, 300);
}

TEST_F(CashierPaymentsTest, PointsAreLimitedByTheBalanceAndTheDue) {
  open();
  add("tea");
  expectRefused([&] { session.redeemPoints(10, 1000); }, "NO_CUSTOMER", "puan için önce müşteri seçin");
  session.attachCustomer(SessionCustomer{"cust-1", "Ayşe Yılmaz", std::nullopt, {}, std::nullopt}, std::nullopt);
  // The check's due of 300 caps the points that can be redeemed.
  expectRefused([&] { session.redeemPoints(500, 1000); }, "POINTS_INVALID", "en fazla 300 puan kullanılabilir");
  expectRefused([&] { session.redeemPoints(0, 1000); }, "POINTS_INVALID");

  const std::size_t before = outbox.size();
  // Redeeming 300 points emits an adjustment event and then a points event, and the adjustment
  // brings the due to 0.
  session.redeemPoints(300, 1000);
  EXPECT_EQ(typesSince(before), (std::vector<std::string>{"ADJUSTMENT_APPLIED", "LOYALTY_POINTS"}));
  EXPECT_EQ(check().adjustments.back().reasonCode, "LOYALTY");
  EXPECT_EQ(check().adjustments.back().amountMinor, 300);
  EXPECT_EQ(check().loyalty->redeemed, 300);
  EXPECT_EQ(check().totals.dueMinor, 0);
}

TEST_F(CashierPaymentsTest, VouchersAreRefusedForTheFirstReasonThatApplies) {
  open();
  add("soup");
  const std::string past = formatInstant(time.now() - std::chrono::hours(1));
  const std::string future = formatInstant(time.now() + std::chrono::hours(1));
  auto voucher = [](std::string status) { return Voucher{"v1", "HC-AAAA-BBBB-CC", std::move(status), {}, {}, {}, 2000, {}}; };
  struct Case {
    Voucher voucher;
    std::string message;
  };
  // Each case breaks exactly one rule: status, not yet valid, expired, or a minimum spend of 15050
  // above the 10000 due. Every case must be refused with its own message.
  std::vector<Case> cases{{voucher("REDEEMED"), "Bu çek daha önce kullanılmış"},
                          {voucher("CANCELLED"), "Bu çek iptal edilmiş"},
                          {voucher("ACTIVE"), "Çek henüz geçerli değil"},
                          {voucher("ACTIVE"), "Çekin süresi dolmuş"},
                          {voucher("ACTIVE"), "Çek en az 150,50 ₺ alışverişte geçerli"}};
  cases[2].voucher.validFrom = future;
  cases[3].voucher.validTo = past;
  cases[4].voucher.minSpendMinor = 15050;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefused([&] { session.redeemVoucher(c.voucher); }, "VOUCHER_INVALID", c.message);
  }

  Voucher percent = voucher("ACTIVE");
  // With the fixed amount removed, the voucher is a 10 % percentage: 1000 off the 10000 due,
  // leaving 9000.
  percent.amountMinor.reset();
  percent.percentBp = 1000;
  session.redeemVoucher(percent);
  EXPECT_EQ(check().vouchersRedeemed->at(0).amountMinor, 1000);
  EXPECT_EQ(check().totals.dueMinor, 9000);
  // The same voucher is refused a second time on one check.
  expectRefused([&] { session.redeemVoucher(percent); }, "VOUCHER_USED", "bu çek bu siparişte zaten kullanıldı");
}

TEST_F(CashierPaymentsTest, ATerminalsPaymentClosesTheCheckOnceAndThenIsRefusedByCode) {
  const std::string id = open();
  add("soup");
  session.release();
  const json::value reported = json::parse(R"({"payments":[{"type":"CreditCardPayment","amount":100}],
                                               "receipt":{"no":"0007","zNo":"0002"}})");
  // The payment is applied by check id to a released check. The reported CreditCardPayment is
  // booked under the card method id and closes the check.
  const auto first = session.applyDevicePayment(id, reported, json::array{});
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.closed, true);
  EXPECT_EQ(stored(id).status, CheckStatus::CLOSED);
  EXPECT_EQ(stored(id).payments[0].paymentMethodId, "m-card");

  const std::size_t before = outbox.size();
  // The second report is refused by code, with no event, so repeating a terminal's report cannot
  // pay a check twice.
  const auto again = session.applyDevicePayment(id, reported, json::array{});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.reason, "DEVICE_ERROR");
  EXPECT_EQ(again.code, kAlreadyPaid);
  EXPECT_EQ(again.message, "Bu adisyon zaten ödenmiş.");
  EXPECT_EQ(outbox.size(), before);
}

} // namespace
