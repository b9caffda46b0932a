// Delivery actions on checks named by identifier, the check set aside meanwhile, and the board.
#include "cashier_fixture.h"

#include "domain/delivery_buckets.h"

using namespace kuvel;
using namespace kuvel::domain;
using namespace kuvel::domain::testing;
namespace json = boost::json;

namespace {

// Extends the shared fixture with a helper that drives a delivery check to the state that dispatch
// expects: sent to the kitchen, given a courier and marked ready.
struct CashierDeliveryTest : CashierFixture {
  // A delivery order of one soup, with a courier, ready in the kitchen; then a counter sale is current.
  std::string readyDelivery() {
    // The identifier is kept because every later step names the check by id instead of acting on
    // whichever check is current.
    const std::string id = open(ServiceType::DELIVERY);
    add("soup");
    // Sending to the kitchen has to come first, because markReady refuses a check that was never
    // sent with INVALID_STATE, as the out-of-order test shows.
    session.sendToKitchen();
    // After release the delivery check is no longer current, so the courier and ready steps
    // exercise the by-identifier path.
    session.release();
    session.assignCourier(id, {"u-courier", "Ali Kurye"});
    session.markReady(id);
    return id;
  }
};

TEST_F(CashierDeliveryTest, DispatchAsksHowTheGuestPaysAndThenTakesCashAtTheDoor) {
  // The first dispatch passes no payment type and must be answered with a question, not a payment;
  // the second supplies cash and must pay, depart and print in one step.
  const std::string id = readyDelivery();
  const std::size_t before = outbox.size();
  const auto asked = answerOf<PayResult>([&](PayDone done) { session.dispatch(id, std::nullopt, done); });
  EXPECT_FALSE(asked.ok);
  EXPECT_EQ(asked.reason, "DEVICE_ERROR");
  // The refusal shares the generic DEVICE_ERROR reason, so a caller has to tell this question
  // apart by its code.
  EXPECT_EQ(asked.code, kPaymentTypeNeeded);
  EXPECT_EQ(asked.message, "Kapıda ödemeli sipariş: nakit mi yemek kartı mı? (Banka kartı için yazarkasaya gönderin.)");
  EXPECT_EQ(outbox.size(), before);

  const auto paid = answerOf<PayResult>([&](PayDone done) { session.dispatch(id, PaymentType::CASH, done); });
  ASSERT_TRUE(paid.ok) << paid.message;
  EXPECT_EQ(paid.displayNumber, stored(id).displayNumber);
  EXPECT_EQ(stored(id).status, CheckStatus::PAID);
  // A successful dispatch both records the payment and stamps the courier's departure, which is
  // why markDelivered below is accepted.
  EXPECT_TRUE(stored(id).courier->departedAt);
  EXPECT_EQ(stored(id).payments[0].paymentMethodId, "m-cash");
  ASSERT_EQ(device.sales().size(), 1u);
  EXPECT_EQ(device.sales()[0].footerLines, (std::vector<std::string>{"Kurye: Ali Kurye"}));

  session.markDelivered(id);
  EXPECT_EQ(stored(id).status, CheckStatus::CLOSED);
  EXPECT_EQ(stored(id).fulfillmentStatus, FulfillmentStatus::COMPLETED);
  // Settlement sums the listed checks; 10000 is the price of the single soup from the fixture
  // catalogue, in minor units.
  EXPECT_EQ(session.settleCourier(std::vector<std::string>{id}), 10000);
}

TEST_F(CashierDeliveryTest, DeliveryActionsRefuseOutOfOrder) {
  const std::string id = open(ServiceType::DELIVERY);
  add("soup");
  session.release();
  // Sending to the kitchen was skipped on purpose, so marking ready fails on state.
  expectRefused([&] { session.markReady(id); }, "INVALID_STATE", "sipariş mutfakta değil");
  // With no courier and no readiness, the courier refusal comes out first, so the courier is
  // checked before readiness.
  expectRefused([&] { session.departWithDevice(id); }, "NO_COURIER", "Önce kurye seçin");
  session.assignCourier(id, {"u-courier", "Ali Kurye"});
  expectRefused([&] { session.departWithDevice(id); }, "INVALID_STATE", "Sipariş henüz hazır değil");
  expectRefused([&] { session.markDelivered(id); }, "NOT_DEPARTED", "kurye bu siparişle yola çıkmadı");
  expectRefused([&] { session.markReady("unknown"); }, "CHECK_NOT_FOUND", "sipariş bulunamadı");
}

// Confirms that the current counter sale is restored after a by-identifier action on another
// check, whether that action throws, succeeds or answers through a callback.
TEST_F(CashierDeliveryTest, TheCheckSetAsideComesBackWhetherTheActionSucceedsOrFails) {
  const std::string id = open(ServiceType::DELIVERY);
  add("soup");
  session.sendToKitchen();
  session.release();
  const std::string sale = open();
  add("tea");

  expectRefused([&] { session.departWithDevice(id); }, "NO_COURIER");
  // This guard has to come before check(), which dereferences the current pointer.
  ASSERT_NE(session.current(), nullptr);
  EXPECT_EQ(check().id, sale);

  session.assignCourier(id, {"u-courier", "Ali Kurye"});
  session.markReady(id);
  EXPECT_EQ(check().id, sale);
  EXPECT_EQ(stored(id).fulfillmentStatus, FulfillmentStatus::READY);

  const auto asked = answerOf<PayResult>([&](PayDone done) { session.dispatch(id, std::nullopt, done); });
  EXPECT_FALSE(asked.ok);
  EXPECT_EQ(check().id, sale) << "also after an action that answers through a callback";

  // resume makes the delivery check current, so completeOrder here takes the current-check path
  // rather than the set-aside path.
  session.resume(stored(id));
  session.completeOrder(id);
  EXPECT_EQ(session.current(), nullptr) << "an action on the current check leaves none";
}

// Builds a Check directly, with no session and no events, so the bucket function sees exactly
// these fields; when departed is set, a courier is attached, which is the only difference between
// on-the-road and platform-closed.
Check boardCheck(std::string id, Channel channel, ServiceType service, CheckStatus status, FulfillmentStatus fulfillment,
                 std::string openedAt, bool departed = false) {
  Check c;
  c.id = std::move(id);
  c.channel = channel;
  c.serviceType = service;
  c.status = status;
  c.fulfillmentStatus = fulfillment;
  c.openedAt = std::move(openedAt);
  if (departed) c.courier = Courier{"u1", "Ali", "t", std::string("t"), std::nullopt, std::nullopt};
  return c;
}

// Only platform-new goes to waiting. own-unsent has the same NOT_SENT state but is a POS check,
// and it appears in no bucket. platform-closed, delivered, voided and takeaway appear in none
// either. SENT and IN_PROGRESS both count as preparing. cooking-late's +03:00 opening falls two
// minutes after cooking-early's, so it is listed second.
TEST(DeliveryBuckets, SortsDeliveryChecksByWhereTheyAreEarliestFirst) {
  using C = Channel;
  using S = ServiceType;
  using St = CheckStatus;
  using F = FulfillmentStatus;
  const std::vector<Check> checks{
      boardCheck("platform-new", C::DELIVERY_PLATFORM, S::DELIVERY, St::PAID, F::NOT_SENT, "2026-12-12T10:05:00Z"),
      boardCheck("own-unsent", C::POS, S::DELIVERY, St::OPEN, F::NOT_SENT, "2026-12-12T10:00:00Z"),
      boardCheck("cooking-late", C::POS, S::DELIVERY, St::OPEN, F::IN_PROGRESS, "2026-12-12T13:10:00+03:00"),
      boardCheck("cooking-early", C::DELIVERY_PLATFORM, S::DELIVERY, St::PAID, F::SENT, "2026-12-12T10:08:00Z"),
      boardCheck("ready", C::POS, S::DELIVERY, St::OPEN, F::READY, "2026-12-12T09:00:00Z"),
      boardCheck("on-the-road", C::DELIVERY_PLATFORM, S::DELIVERY, St::CLOSED, F::READY, "2026-12-12T08:00:00Z", true),
      boardCheck("platform-closed", C::DELIVERY_PLATFORM, S::DELIVERY, St::CLOSED, F::READY, "2026-12-12T08:00:00Z"),
      boardCheck("delivered", C::POS, S::DELIVERY, St::CLOSED, F::COMPLETED, "2026-12-12T08:00:00Z", true),
      boardCheck("voided", C::POS, S::DELIVERY, St::VOIDED, F::SENT, "2026-12-12T08:00:00Z"),
      boardCheck("takeaway", C::POS, S::TAKEAWAY, St::OPEN, F::SENT, "2026-12-12T08:00:00Z"),
  };
  const auto b = deliveryBuckets(checks);
  // Reduces each bucket to its ids, so the order is compared as well as the membership.
  auto ids = [](const std::vector<Check>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(ids(b.waiting), (std::vector<std::string>{"platform-new"}));
  EXPECT_EQ(ids(b.preparing), (std::vector<std::string>{"cooking-early", "cooking-late"}));
  EXPECT_EQ(ids(b.ready), (std::vector<std::string>{"ready"}));
  EXPECT_EQ(ids(b.onTheRoad), (std::vector<std::string>{"on-the-road"}));
}

} // namespace
