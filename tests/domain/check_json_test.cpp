/*
 * Builds a check through a long run of events, writes it to JSON text and reads it back, and
 * expects an equal check and identical text. It also expects optional fields to stay out of the
 * JSON until they are set, while some nullable fields always appear as null. Input that is not a
 * check must give an empty result. livedCheck replays its events through a Story, so each event
 * must be one the reducer accepts at that point.
 */
#include "check_story.h"

#include <boost/json/serialize.hpp>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;

namespace {

// A check that has been through most of its life: every record kind inside it is filled.
Check livedCheck() {
  // The order matters: lines come before the round that sends them, the round before its ticket is
  // marked ready, and capture before the refund of the payment it names. Otherwise Story::apply
  // fails the test.
  Story s;
  s.open("POSTPAY", R"(,"pickupName":"Ayşe","tableTent":"12","externalOrder":{"platform":"GETIR","orderId":"o1","shortCode":"AB"})");
  s.addLines(lineJson("l1", 12000, 2000) + "," + lineJson("o1", 500, 1000, "l1", "MODIFIER") + "," + lineJson("l2", 3000));
  s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1","o1"],"tickets":[{"ticketId":"k1","stationId":"grill","lineIds":["l1","o1"]}]})");
  s.apply("KITCHEN_TICKET_READY", R"({"ticketId":"k1"})");
  s.apply("LINE_VOIDED", R"({"lineId":"l2","reasonCode":"WRONG"})");
  s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1000,"reasonCode":"CAMPAIGN","campaignId":"cmp"})");
  s.apply("CUSTOMER_ATTACHED", R"({"customerId":"cu1","name":"Ayşe Yılmaz","address":{"line":"Moda Cd. 5"},"billing":{"kind":"INDIVIDUAL","taxNumber":"12345678901","title":"Ayşe"}})");
  s.apply("LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":25})");
  s.apply("VOUCHER_ISSUED", R"({"voucherId":"v1","code":"HOSGELDIN","percentBp":1000,"validTo":"2027-01-01"})");
  s.apply("VOUCHER_REDEEMED", R"({"voucherId":"v2","code":"ESKI","amountMinor":0})");
  s.apply("CHECK_PARKED", R"({"label":" masa bekliyor "})");
  s.apply("KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":"acele"})");
  s.apply("PICKUP_TIME_SET", R"({"pickupAt":"2026-12-12T19:30:00+03:00"})");
  s.apply("PAYMENT_STARTED", R"({"paymentId":"p1","paymentMethodId":"acc","paymentType":"ON_ACCOUNT","amountMinor":5000,"accountId":"ac1","lineIds":["l1"]})");
  s.apply("PAYMENT_CAPTURED", R"({"paymentId":"p1"})");
  // Pays whatever is still due after the on-account capture of 5000. This gives p2 a captured
  // amount for the later refund of 100 to refer to.
  s.pay("p2", s.check().totals.dueMinor);
  s.apply("REFUND_ISSUED", R"({"paymentId":"rf1","refundedPaymentId":"p2","amountMinor":100})");
  s.apply("COURIER_ASSIGNED", R"({"courierId":"k1","courierName":"Ali"})");
  return s.check();
}

TEST(CheckJson, RoundTripGivesTheSameCheck) {
  const Check check = livedCheck();
  // Without this guard, an optional part left unset would pass the round trip without ever being
  // serialised.
  ASSERT_TRUE(check.customer && check.loyalty && check.courier && check.parked && check.vouchersIssued);
  const std::string text = checkToText(check);
  auto back = checkFromText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, check);
  // Equal text on a second write shows the serialiser gives the same output for equal checks, not
  // merely an equivalent one.
  EXPECT_EQ(checkToText(*back), text);
}

// On a fresh check the later fields are absent, but tableNote is present as null. A line's
// voidReasonCode is null while voidApprovedByUserId is absent. After a void with an approver, that
// field appears, and the round trip still holds.
TEST(CheckJson, FieldsAppearOnlyOnceSet) {
  Story s;
  s.open();
  const Check& fresh = s.addLines(lineJson("l1", 100));
  const auto json = checkToJson(fresh).as_object();
  for (const char* later : {"voidReasonCode", "mergedFromCheckIds", "customer", "pickupAt", "loyalty", "vouchersIssued", "courier"})
    EXPECT_FALSE(json.contains(later)) << later;
  EXPECT_TRUE(json.at("tableNote").is_null());
  EXPECT_FALSE(json.at("lines").at(0).as_object().contains("voidApprovedByUserId"));
  EXPECT_TRUE(json.at("lines").at(0).as_object().at("voidReasonCode").is_null());
  EXPECT_EQ(json.at("status"), "OPEN");

  const Check voided = s.apply("LINE_VOIDED", R"({"lineId":"l1","reasonCode":"X","approvedByUserId":"m1"})");
  EXPECT_EQ(checkToJson(voided).at("lines").at(0).at("voidApprovedByUserId"), "m1");
  EXPECT_EQ(*checkFromJson(checkToJson(voided)), voided);
}

// Each of these is refused: a JSON array, an object with only an id, and a full check whose status
// is not a known enum name.
TEST(CheckJson, RefusesWhatIsNoCheck) {
  EXPECT_FALSE(checkFromText("[1,2]"));
  EXPECT_FALSE(checkFromText(R"({"id":"c1"})"));
  auto json = checkToJson(livedCheck());
  json.as_object()["status"] = "HALF_OPEN";
  EXPECT_FALSE(checkFromJson(json));
}

} // namespace
