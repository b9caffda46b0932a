/*
 * Drives applyEvent through Story, whose open, addLines, pay, apply, refuse and event calls build
 * events for one check, apply them, and expect refusals by DomainError code and message. Single
 * tests cover opening, misplaced events and clock ordering; a table of sequences replays event
 * runs against the checks they must end in, and a table of refusals gives each rule's code and
 * message after a short setup. A third table checks that applyEventInPlace leaves a check
 * unchanged when an event fails after changes were under way, including RangeFailure for values
 * past the safe integer range. The last test compares the envelope read on the receiving path with
 * the described Boost.JSON conversion.
 */
#include "check_story.h"

#include "base/range_failure.h"
#include "events/contract.h"

#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <functional>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;

namespace {

TEST(ApplyEvent, OpensACheckFromTheFirstEvent) {
  Story story;
  // The second argument is appended to the opening payload, hence its leading comma; an external
  // order given without shortCode leaves shortCode empty.
  const Check& check = story.open("POSTPAY", R"(,"tableId":"t4","externalOrder":{"platform":"GETIR","orderId":"o-9"})");
  EXPECT_EQ(check.id, "c1");
  EXPECT_EQ(check.originDeviceId, "pos-1");
  EXPECT_EQ(check.status, CheckStatus::OPEN);
  EXPECT_EQ(check.fulfillmentStatus, FulfillmentStatus::NOT_SENT);
  EXPECT_EQ(check.tableId, "t4");
  EXPECT_EQ(check.externalOrder->platform, "GETIR");
  EXPECT_FALSE(check.externalOrder->shortCode);
  EXPECT_FALSE(check.pickupName);
  EXPECT_EQ(check.eventCount, 1);
  // lastHlc takes the form milliseconds, counter, then device id, here from the first event Story
  // produces.
  EXPECT_EQ(check.lastHlc, "1765000000000-00001-pos-1");
  EXPECT_EQ(check.openedAt, "2026-12-12T12:00:01.000Z");
}

TEST(ApplyEvent, RefusesEventsOutOfPlace) {
  Story story;
  // Any event other than CHECK_OPENED on an unopened check is refused, and a second CHECK_OPENED
  // is refused too.
  story.refuse("LINES_ADDED", R"({"lines":[]})", "CHECK_NOT_OPENED", "first event must be CHECK_OPENED, got LINES_ADDED");
  story.open();
  story.refuse("CHECK_OPENED", kuvel::domain::testing::openPayload(), "CHECK_ALREADY_OPENED", "check already opened");
  // A second story makes an event for check c2, which is applied straight to c1's check because
  // refuse only works within one story.
  Story other("c2");
  auto e = other.event("CHECK_CLOSED", "{}");
  try {
    applyEvent(story.check(), e);
    ADD_FAILURE();
  } catch (const DomainError& error) {
    EXPECT_EQ(error.code(), "CHECK_MISMATCH");
    EXPECT_STREQ(error.what(), "event for c2 applied to c1");
  }
}

// Clock values are ordered by counter number, not as text: compared as text, "100000" would sort
// before "99999" because '1' < '9', but lastHlc keeps the later clock even though the earlier
// event is applied last.
TEST(ApplyEvent, LastHlcOrdersCountersPastFiveDigits) {
  Story story;
  Check check = story.open();
  auto later = story.event("TABLE_NOTE_SET", R"({"note":"a"})");
  later.hlc = "1765000000000-100000-pos-1";
  check = applyEvent(check, later);
  auto earlier = story.event("TABLE_NOTE_SET", R"({"note":"b"})");
  earlier.hlc = "1765000000000-99999-pos-2";
  check = applyEvent(check, earlier);
  EXPECT_EQ(check.lastHlc, "1765000000000-100000-pos-1");
  // eventCount counts every applied event, the opening one included, whatever the clock order.
  EXPECT_EQ(check.eventCount, 3);
}

// Edge cases as event sequences with the check they must end in.
struct Sequence {
  // Becomes the test name through the instantiation below, so each name must be unique and a valid
  // identifier.
  const char* name;
  std::function<void(Story&)> run;
};

class Sequences : public ::testing::TestWithParam<Sequence> {};

// Every sequence asserts inside its own function; the test body only hands it a fresh story.
TEST_P(Sequences, EndInTheExpectedCheck) {
  Story story;
  GetParam().run(story);
}

const Sequence kSequences[] = {
    {"PaidPostpayReopensOnNewLinesPrepayRefuses",
     [](Story& s) {
       s.open();
       // lineJson takes the line id and unit price in minor units; the quantity defaults to one
       // unit, so this line totals 10000.
       s.addLines(lineJson("l1", 10000));
       s.pay("p1", 10000);
       EXPECT_EQ(s.check().status, CheckStatus::PAID);
       // Adding lines to a paid post-pay check reopens it, with only the new 2500 due.
       s.addLines(lineJson("l2", 2500));
       EXPECT_EQ(s.check().status, CheckStatus::OPEN);
       EXPECT_EQ(s.check().totals.dueMinor, 2500);

       Story prepay("c9");
       prepay.open("PREPAY");
       prepay.addLines(lineJson("l1", 10000));
       prepay.pay("p1", 10000);
       // A prepaid check refuses any new line once paid.
       prepay.refuse("LINES_ADDED", R"({"lines":[)" + lineJson("l2", 1) + "]}", "CHECK_PAID",
                     "a prepaid check cannot be changed after payment");
     }},
    {"VoidingALineVoidsItsTreeAndSettlesAPartPaidCheck",
     [](Story& s) {
       s.open();
       // a 6000 plus its option 500 plus b 4000 is 10500; paying 4000 leaves 6500 due.
       s.addLines(lineJson("a", 6000) + "," + lineJson("a-opt", 500, 1000, "a", "MODIFIER") + "," + lineJson("b", 4000));
       s.pay("p1", 4000);
       EXPECT_EQ(s.check().totals.dueMinor, 6500);
       // Voiding a also voids its option, leaving 4000 exactly covered by the payment, so the
       // check becomes PAID; the voiding user is the event's, the approver the payload's.
       s.apply("LINE_VOIDED", R"({"lineId":"a","reasonCode":"WRONG","approvedByUserId":"m1"})");
       EXPECT_EQ(s.check().lines[1].status, LineStatus::VOIDED);
       EXPECT_EQ(s.check().lines[1].voidApprovedByUserId, "m1");
       EXPECT_EQ(s.check().lines[1].voidedByUserId, "u1");
       EXPECT_EQ(s.check().totals.totalMinor, 4000);
       EXPECT_EQ(s.check().status, CheckStatus::PAID);
       s.refuse("LINE_VOIDED", R"({"lineId":"a-opt","reasonCode":"X"})", "LINE_ALREADY_VOIDED", "line already voided");
     }},
    {"VoidingALineTakesItsOwnDiscountsAndCompsAndNoTotalGoesBelowNothing",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("a", 7500) + "," + lineJson("a-opt", 500, 1000, "a", "MODIFIER") + "," + lineJson("b", 4000));
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"d1","adjustmentType":"DISCOUNT","amountMinor":100,"lineId":"a-opt","reasonCode":"X"})");
       // The line's limit is its whole tree less existing line discounts: 7500 + 500 - 100 = 7900,
       // so 8000 is refused and 7900 accepted.
       s.refuse("ADJUSTMENT_APPLIED", R"({"adjustmentId":"c1","adjustmentType":"COMP","amountMinor":8000,"lineId":"a","reasonCode":"IKRAM"})",
                "AMOUNT_TOO_LARGE", "discounts exceed the line");
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"c1","adjustmentType":"COMP","amountMinor":7900,"lineId":"a","reasonCode":"IKRAM"})");
       // With the tree fully covered (7900 + 100 = 8000) even a 1 discount on the option is
       // refused.
       s.refuse("ADJUSTMENT_APPLIED", R"({"adjustmentId":"d2","adjustmentType":"DISCOUNT","amountMinor":1,"lineId":"a-opt","reasonCode":"X"})",
                "AMOUNT_TOO_LARGE", "discounts exceed the line");
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"o1","adjustmentType":"DISCOUNT","amountMinor":3000,"reasonCode":"X"})");
       s.apply("LINE_VOIDED", R"({"lineId":"a","reasonCode":"WRONG"})");
       ASSERT_EQ(s.check().adjustments.size(), 1u) << "the line's comp and its option's discount go with it";
       EXPECT_EQ(s.check().adjustments[0].id, "o1");
       // Voiding a removes its tree's line adjustments, leaving b 4000 less the order discount
       // 3000.
       EXPECT_EQ(s.check().totals.totalMinor, 1000);
       s.apply("LINE_VOIDED", R"({"lineId":"b","reasonCode":"WRONG"})");
       // Voiding b would give 0 - 3000, but totals stop at zero.
       EXPECT_EQ(s.check().totals.totalMinor, 0) << "the order discount outlived its lines";
       EXPECT_EQ(s.check().totals.dueMinor, 0);
     }},
    {"CompedToZeroClosesWithoutPaymentButAnEmptyCheckDoesNot",
     [](Story& s) {
       s.open();
       // A check with no lines cannot close even though nothing is due.
       s.refuse("CHECK_CLOSED", "{}", "NOT_PAID", "cannot close a OPEN check");
       s.addLines(lineJson("l1", 3000));
       // A comp for the full amount brings the total to zero, which lets the check close without
       // any payment.
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"COMP","amountMinor":3000,"reasonCode":"HOUSE"})");
       EXPECT_EQ(s.check().totals.totalMinor, 0);
       s.apply("CHECK_CLOSED");
       EXPECT_EQ(s.check().status, CheckStatus::CLOSED);
       EXPECT_TRUE(s.check().closedAt);
     }},
    {"PartRefundKeepsTheCheckClosedAndCapsTheRest",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 10000));
       s.pay("p1", 10000);
       s.apply("CHECK_CLOSED");
       // A part refund keeps the check closed and shows the refunded 4000 as due again.
       s.apply("REFUND_ISSUED", R"({"paymentId":"rf1","refundedPaymentId":"p1","amountMinor":4000,"paymentType":"CASH"})");
       EXPECT_EQ(s.check().status, CheckStatus::CLOSED);
       EXPECT_EQ(s.check().totals.dueMinor, 4000);
       const CheckPayment& refund = s.check().payments.back();
       EXPECT_EQ(refund.direction, PaymentDirection::REFUND);
       EXPECT_EQ(refund.paymentType, PaymentType::CASH);
       // The refund takes its method id from the refunded payment but its type from the payload,
       // and a cash refund carries no card details.
       EXPECT_EQ(refund.paymentMethodId, "card");
       EXPECT_FALSE(refund.card);
       EXPECT_EQ(refund.refundedPaymentId, "p1");
       // The refundable rest of p1 is 10000 - 4000 = 6000, so 6001 is refused.
       s.refuse("REFUND_ISSUED", R"({"paymentId":"rf2","refundedPaymentId":"p1","amountMinor":6001})", "AMOUNT_TOO_LARGE",
                "refund exceeds refundable amount");
       s.refuse("CHECK_VOIDED", R"({"reasonCode":"X"})", "REFUND_REQUIRED", "refund captured payments before voiding");
       // Without a payment type the refund keeps the refunded payment's card details.
       s.apply("REFUND_ISSUED", R"({"paymentId":"rf2","refundedPaymentId":"p1","amountMinor":6000})");
       EXPECT_TRUE(s.check().payments.back().card);
       // Once nothing captured remains unrefunded, voiding is allowed.
       s.apply("CHECK_VOIDED", R"({"reasonCode":"GUEST_LEFT"})");
       EXPECT_EQ(s.check().status, CheckStatus::VOIDED);
       EXPECT_EQ(s.check().voidReasonCode, "GUEST_LEFT");
     }},
    {"SplitCopiesOptionsAndKeepsTheRound",
     [](Story& s) {
       s.open();
       // The third argument is the quantity in thousandths: l1 is 5 units of 1000, and its option
       // 200 per parent unit, so the total is 5 × 1000 + 5 × 200 = 6000.
       s.addLines(lineJson("l1", 1000, 5000) + "," + lineJson("o1", 200, 1000, "l1", "MODIFIER"));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1","o1"],"tickets":[]})");
       // Every child of the split line needs a new id in newChildIds.
       s.refuse("LINE_SPLIT", R"({"lineId":"l1","quantityMilli":3000,"newLineId":"l2","newChildIds":{}})", "SPLIT_CHILD_MISSING",
                "no id for option o1");
       // The split part must be strictly between 0 and the line's quantity, so splitting off all
       // 5000 is refused.
       s.refuse("LINE_SPLIT", R"({"lineId":"l1","quantityMilli":5000,"newLineId":"l2","newChildIds":{"o1":"o2"}})", "SPLIT_QUANTITY",
                "the part must be more than 0 and less than the line");
       // New lines are appended after the existing ones, so the order is l1, o1, l2, o2.
       const Check& check = s.apply("LINE_SPLIT", R"({"lineId":"l1","quantityMilli":3000,"newLineId":"l2","newChildIds":{"o1":"o2"}})");
       ASSERT_EQ(check.lines.size(), 4u);
       EXPECT_EQ(check.lines[0].quantityMilli, 2000);
       EXPECT_EQ(check.lines[2].id, "l2");
       EXPECT_EQ(check.lines[2].quantityMilli, 3000);
       EXPECT_EQ(check.lines[3].id, "o2");
       EXPECT_EQ(check.lines[3].parentLineId, "l2");
       EXPECT_EQ(check.lines[3].quantityMilli, 1000);
       EXPECT_EQ(check.lines[2].roundId, "r1");
       EXPECT_EQ(check.lines[3].roundId, "r1");
       // The total is unchanged: 2 × 1200 + 3 × 1200 = 6000, and the new lines keep the round they
       // were sent in.
       EXPECT_EQ(check.totals.totalMinor, 6000);
       // The id o2 taken by the first split cannot be reused.
       s.refuse("LINE_SPLIT", R"({"lineId":"l1","quantityMilli":1000,"newLineId":"l3","newChildIds":{"o1":"o2"}})", "LINE_DUPLICATE",
                "line o2 already exists");
     }},
    {"RoundWithoutTicketsIsReadyAtOnce",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 1000));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[]})");
       // With no tickets there is nothing for the kitchen to do, so the round is READY at once.
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::READY);
       // A line already in a round cannot be sent again.
       s.refuse("ROUND_SENT", R"({"roundId":"r2","roundNo":2,"lineIds":["l1"],"tickets":[]})", "LINE_ALREADY_SENT", "line l1 already sent");
     }},
    {"MergeOfPartlySentLinesAddsARoundWithoutTickets",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 1000));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[{"ticketId":"k1","stationId":"grill","lineIds":["l1"]}]})");
       // Only m1 is listed as sent, so only m1 goes into the round made for the merge.
       const std::string merge = R"({"sourceCheckId":"c7","sourceDisplayNumber":4,"lines":[)" + lineJson("m1", 500) + "," +
                                 lineJson("m2", 700) + R"(],"sentLineIds":["m1"]})";
       const Check& check = s.apply("CHECK_MERGED_IN", merge);
       ASSERT_EQ(check.rounds.size(), 2u);
       // The merge round's id is "merged-" plus the source check id, and its number follows the
       // last round's.
       EXPECT_EQ(check.rounds[1].id, "merged-c7");
       EXPECT_EQ(check.rounds[1].roundNo, 2);
       EXPECT_EQ(check.rounds[1].lineIds, std::vector<std::string>{"m1"});
       EXPECT_EQ(check.lines[1].roundId, "merged-c7");
       EXPECT_FALSE(check.lines[2].roundId);
       EXPECT_EQ(check.tickets.size(), 1u);
       // No tickets are made for the merge round, and the total is 1000 + 500 + 700 = 2200.
       EXPECT_EQ(check.totals.totalMinor, 2200);
       EXPECT_EQ(check.mergedFromCheckIds, std::vector<std::string>{"c7"});
       // A second merge from the same source check is refused.
       s.refuse("CHECK_MERGED_IN", R"({"sourceCheckId":"c7","sourceDisplayNumber":4,"lines":[)" + lineJson("m3", 1) + R"(],"sentLineIds":[]})",
                "MERGE_DUPLICATE", "this check was already merged");
     }},
    {"RecallAfterCompletionGoesBackToWork",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 1000));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1","l2"],"tickets":[{"ticketId":"k1","stationId":"grill","lineIds":["l1"]},{"ticketId":"k2","stationId":"bar","lineIds":["l2"]}]})");
       // A round with tickets is SENT, one started ticket makes the check IN_PROGRESS, and it is
       // READY only when every ticket is ready.
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::SENT);
       s.apply("KITCHEN_TICKET_STARTED", R"({"ticketId":"k1"})");
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::IN_PROGRESS);
       s.apply("KITCHEN_TICKET_READY", R"({"ticketId":"k1"})");
       s.apply("KITCHEN_TICKET_READY", R"({"ticketId":"k2"})");
       // k2 went to ready without a start, so its start time is taken as its ready time.
       EXPECT_EQ(s.check().tickets[1].startedAt, s.check().tickets[1].readyAt);
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::READY);
       s.apply("FULFILLMENT_COMPLETED", R"({"auto":false})");
       EXPECT_TRUE(s.check().completedAt);
       // Recalling a ticket undoes its ready time and the check's completion, and moves the check
       // back to IN_PROGRESS.
       s.apply("KITCHEN_TICKET_RECALLED", R"({"ticketId":"k2"})");
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::IN_PROGRESS);
       EXPECT_FALSE(s.check().completedAt);
       EXPECT_FALSE(s.check().tickets[1].readyAt);
       s.refuse("FULFILLMENT_COMPLETED", R"({"auto":false})", "INVALID_STATE", "fulfillment is IN_PROGRESS");
     }},
    {"VoidingEveryLineOfATicketVoidsTheTicket",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 1000));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1","l2"],"tickets":[{"ticketId":"k1","stationId":"grill","lineIds":["l1"]},{"ticketId":"k2","stationId":"bar","lineIds":["l2"]}]})");
       s.apply("KITCHEN_TICKET_READY", R"({"ticketId":"k2"})");
       s.apply("LINE_VOIDED", R"({"lineId":"l1","reasonCode":"WRONG"})");
       // Voiding the only line of k1 voids that ticket, and the voided ticket no longer keeps the
       // check from READY.
       EXPECT_EQ(s.check().tickets[0].status, KitchenTicketStatus::VOIDED);
       EXPECT_EQ(s.check().fulfillmentStatus, FulfillmentStatus::READY);
     }},
    {"DiscountCoveringTheRestOfAPartPaidCheckSettlesIt",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 10000));
       s.pay("p1", 6000);
       // The discount covers exactly the 4000 still due, so the part-paid check becomes PAID and
       // can close.
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":4000,"reasonCode":"MANAGER"})");
       EXPECT_EQ(s.check().totals.dueMinor, 0);
       EXPECT_EQ(s.check().status, CheckStatus::PAID);
       s.apply("CHECK_CLOSED");
       EXPECT_EQ(s.check().status, CheckStatus::CLOSED);
     }},
    {"PartDiscountLeavesThePartPaidCheckOpen",
     [](Story& s) {
       s.open();
       s.addLines(lineJson("l1", 10000));
       s.pay("p1", 6000);
       // 10000 - 1000 - 6000 paid leaves 3000 due and the check open.
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1000,"reasonCode":"MANAGER"})");
       EXPECT_EQ(s.check().status, CheckStatus::OPEN);
       EXPECT_EQ(s.check().totals.dueMinor, 3000);
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a2","adjustmentType":"SERVICE_CHARGE","amountMinor":500,"reasonCode":"SERVICE"})");
       // adjustmentMinor is expected to hold just the 500 charge rather than the net of both
       // adjustments, while due rises to 10000 - 1000 + 500 - 6000 = 3500.
       EXPECT_EQ(s.check().totals.adjustmentMinor, 500);
       EXPECT_EQ(s.check().totals.dueMinor, 3500);
     }},
    {"CashRequestExpiresWithoutPayment",
     [](Story& s) {
       s.open("PREPAY");
       // A cash payment request needs lines on the check.
       s.refuse("CASH_PAYMENT_REQUESTED", R"({"expiresAt":"2026-12-12T13:00:00Z"})", "NO_LINES", "empty check");
       s.addLines(lineJson("l1", 1000));
       s.apply("CASH_PAYMENT_REQUESTED", R"({"expiresAt":"2026-12-12T13:00:00Z"})");
       EXPECT_EQ(s.check().status, CheckStatus::AWAITING_CASH_PAYMENT);
       // Expiry is accepted only from AWAITING_CASH_PAYMENT and also stamps closedAt.
       s.apply("CHECK_EXPIRED");
       EXPECT_EQ(s.check().status, CheckStatus::EXPIRED);
       EXPECT_TRUE(s.check().closedAt);
     }},
    {"CaptureOfAnAwaitingCheckPaysItAndClearsTheDeadline",
     [](Story& s) {
       s.open("PREPAY");
       s.addLines(lineJson("l1", 1000));
       s.apply("CASH_PAYMENT_REQUESTED", R"({"expiresAt":"2026-12-12T13:00:00Z"})");
       // false leaves the payment without a fiscal receipt, which is what the close refusal below
       // checks.
       s.pay("p1", 1000, false);
       EXPECT_EQ(s.check().status, CheckStatus::PAID);
       // Capturing payment clears the cash-request deadline along with making the check PAID.
       EXPECT_FALSE(s.check().expiresAt);
       s.refuse("CHECK_CLOSED", "{}", "RECEIPT_MISSING", "every captured payment needs a fiscal receipt");
     }},
    {"TaxesSpreadTheAdjustmentOverRates",
     [](Story& s) {
       s.open();
       // Two 5000 lines at 1000 and 2000 basis points; the last argument of lineJson sets the
       // line's tax rate.
       s.addLines(lineJson("l1", 5000, 1000, "", "PRODUCT", 1000) + "," + lineJson("l2", 5000, 1000, "", "PRODUCT", 2000));
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1001,"reasonCode":"X"})");
       const auto& taxes = s.check().totals.taxes;
       ASSERT_EQ(taxes.size(), 2u);
       // The 1001 discount is split as 501 and 500, the odd minor unit going to the first rate:
       // 5000 - 501 = 4499 and 5000 - 500 = 4500.
       EXPECT_EQ(taxes[0].grossMinor, 4499);
       EXPECT_EQ(taxes[1].grossMinor, 4500);
       // Taxes are taken out of the gross: 4499 × 1000 / 11000 ≈ 409 and 4500 × 2000 / 12000 =
       // 750.
       EXPECT_EQ(taxes[0].taxMinor, 409);
       EXPECT_EQ(taxes[1].taxMinor, 750);
     }},
    {"CourierLeavesOnlyWithAReadyOrder",
     [](Story& s) {
       s.open();
       s.refuse("COURIER_DEPARTED", "{}", "NO_COURIER", "assign a courier first");
       s.apply("COURIER_ASSIGNED", R"({"courierId":"k1","courierName":"Ali"})");
       // The courier can leave only once the order is ready, which the ticketless round below
       // gives at once.
       s.refuse("COURIER_DEPARTED", "{}", "INVALID_STATE", "fulfillment is NOT_SENT");
       s.addLines(lineJson("l1", 1000));
       s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[]})");
       s.refuse("COURIER_CASH_RETURNED", R"({"amountMinor":1000})", "INVALID_STATE", "the courier has not left with this order");
       s.apply("COURIER_DEPARTED");
       // Once the courier has left, the assignment can no longer be changed.
       s.refuse("COURIER_ASSIGNED", R"({"courierId":"k2","courierName":"Veli"})", "COURIER_DEPARTED", "the courier already left with this order");
       s.apply("COURIER_CASH_RETURNED", R"({"amountMinor":1000})");
       EXPECT_EQ(s.check().courier->cashReturnedMinor, 1000);
       // Cash from a courier is returned once only.
       s.refuse("COURIER_CASH_RETURNED", R"({"amountMinor":1000})", "ALREADY_RETURNED", "cash already handed over");
     }},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, Sequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// Each rule's own refusal: the events before it, then the refused event with its code and message.
struct Refusal {
  const char* type;
  std::string payload;
  const char* code;
  const char* message;
  // Setup run after opening; nullptr means the refused event meets a check that is only opened.
  std::function<void(Story&)> before;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Each refusal runs on a fresh opened check, so the setups cannot affect one another.
TEST_P(Refusals, CarryTheirCodeAndMessage) {
  Story story;
  story.open();
  if (GetParam().before) GetParam().before(story);
  story.refuse(GetParam().type, GetParam().payload, GetParam().code, GetParam().message);
}

// One line of 1000, with nothing sent or paid.
void oneLine(Story& s) { s.addLines(lineJson("l1", 1000)); }
void paidAndClosed(Story& s) {
  oneLine(s);
  // pay is expected to capture p1 with a receipt named r-p1, which the receipt refusals below rely
  // on.
  s.pay("p1", 1000);
  s.apply("CHECK_CLOSED");
}
// Leaves 500 of the 1000 in a payment that stays PENDING.
void pending(Story& s) {
  oneLine(s);
  s.apply("PAYMENT_STARTED", R"({"paymentId":"p1","paymentMethodId":"cash","paymentType":"CASH","amountMinor":500})");
}
// Sends l1 in round r1 with a single ticket k1.
void sent(Story& s) {
  oneLine(s);
  s.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[{"ticketId":"k1","stationId":"grill","lineIds":["l1"]}]})");
}
void withCustomer(Story& s) { s.apply("CUSTOMER_ATTACHED", R"({"customerId":"cu1","name":"Ayşe"})"); }

// Each entry gives the refused event type, its payload, the expected code and message, and the
// setup.
const Refusal kRefusals[] = {
    {"LINES_ADDED", R"({"lines":[]})", "NO_LINES", "no lines", nullptr},
    {"LINES_ADDED", "{\"lines\":[" + lineJson("l1", 1) + "," + lineJson("l1", 1) + "]}", "LINE_DUPLICATE", "line l1 already exists", nullptr},
    {"LINES_ADDED", "{\"lines\":[" + lineJson("l2", 1, 1000, "zz", "MODIFIER") + "]}", "LINE_PARENT_MISSING", "parent of l2 missing", nullptr},
    {"LINES_ADDED", "{\"lines\":[" + lineJson("l2", 1) + "]}", "PAYMENT_IN_PROGRESS", "cannot change lines while a payment is in progress", pending},
    {"LINES_ADDED", "{\"lines\":[" + lineJson("l2", 1) + "]}", "CHECK_FINAL", "check is CLOSED", paidAndClosed},
    {"LINE_SPLIT", R"({"lineId":"nope","quantityMilli":1,"newLineId":"x","newChildIds":{}})", "LINE_NOT_FOUND", "line nope not found", oneLine},
    {"LINE_SPLIT", R"({"lineId":"l1","quantityMilli":1,"newLineId":"x","newChildIds":{}})", "PAYMENT_IN_PROGRESS", "cannot split while a payment is in progress", pending},
    {"LINE_SPLIT", R"({"lineId":"o1","quantityMilli":1,"newLineId":"x","newChildIds":{}})", "LINE_NOT_SPLITTABLE", "only a top-level line is split",
     [](Story& s) { s.addLines(lineJson("l1", 1000) + "," + lineJson("o1", 0, 1000, "l1", "MODIFIER")); }},
    {"LINE_SPLIT", R"({"lineId":"l1","quantityMilli":1,"newLineId":"x","newChildIds":{}})", "LINE_HAS_ADJUSTMENT", "a discounted line is not split",
     [](Story& s) {
       // Any discount on a line keeps it from being split.
       oneLine(s);
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1,"lineId":"l1","reasonCode":"X"})");
     }},
    {"LINE_SPLIT", R"({"lineId":"l1","quantityMilli":1,"newLineId":"x","newChildIds":{}})", "LINE_PAID", "the line is already paid",
     [](Story& s) {
       // A captured, receipted part payment that lists l1 makes the line paid, though only 500 of
       // 1000 is covered.
       oneLine(s);
       s.apply("PAYMENT_STARTED", R"({"paymentId":"p1","paymentMethodId":"cash","paymentType":"CASH","amountMinor":500})");
       s.apply("PAYMENT_CAPTURED", R"({"paymentId":"p1"})");
       s.apply("FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r1","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":500,"paymentIds":["p1"],"lineIds":["l1"]})");
     }},
    {"LINE_VOIDED", R"({"lineId":"l9","reasonCode":"X"})", "LINE_NOT_FOUND", "line l9 not found", oneLine},
    {"LINE_VOIDED", R"({"lineId":"l1","reasonCode":"X"})", "PAYMENT_IN_PROGRESS", "cannot void while a payment is in progress", pending},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1001,"reasonCode":"X"})", "AMOUNT_TOO_LARGE", "discount exceeds total", oneLine},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":0,"reasonCode":"X"})", "AMOUNT_INVALID", "adjustment amount must be positive", oneLine},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"SURCHARGE","amountMinor":1e300,"reasonCode":"X"})", "AMOUNT_INVALID", "adjustment amount must be positive", oneLine},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"SURCHARGE","amountMinor":1,"reasonCode":"X"})", "INVALID_STATE", "cannot adjust a CLOSED check", paidAndClosed},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1,"lineId":"l9","reasonCode":"X"})", "LINE_NOT_FOUND", "line l9 not found", oneLine},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a2","adjustmentType":"COMP","amountMinor":1,"lineId":"l1","reasonCode":"IKRAM"})", "LINE_COMPED", "line already comped",
     [](Story& s) {
       // l1 is comped in full, so a second comp is refused whatever its amount.
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 5000));
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"COMP","amountMinor":1000,"lineId":"l1","reasonCode":"IKRAM"})");
     }},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a2","adjustmentType":"DISCOUNT","amountMinor":501,"lineId":"l1","reasonCode":"X"})", "AMOUNT_TOO_LARGE", "discounts exceed the line",
     [](Story& s) {
       // 500 + 501 exceeds the 1000 line.
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 5000));
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":500,"lineId":"l1","reasonCode":"X"})");
     }},
    {"CASH_PAYMENT_REQUESTED", R"({"expiresAt":"2026-12-12T13:00:00Z"})", "INVALID_STATE", "cash QR is only for prepaid checks", oneLine},
    {"PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"c","paymentType":"CASH","amountMinor":501})", "AMOUNT_TOO_LARGE", "payment exceeds amount due", pending},
    {"PAYMENT_STARTED", R"({"paymentId":"p1","paymentMethodId":"c","paymentType":"CASH","amountMinor":1})", "PAYMENT_DUPLICATE", "payment p1 exists", pending},
    {"PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"c","paymentType":"CASH","amountMinor":-5})", "AMOUNT_INVALID", "payment amount must be positive", oneLine},
    {"PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"c","paymentType":"CASH","amountMinor":500,"tenderedMinor":400})", "TENDERED_TOO_SMALL", "tendered cash is less than amount", oneLine},
    {"PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"c","paymentType":"CASH","amountMinor":1})", "INVALID_STATE", "cannot pay a CLOSED check", paidAndClosed},
    {"PAYMENT_CAPTURED", R"({"paymentId":"p9"})", "PAYMENT_NOT_FOUND", "payment p9 not found", pending},
    {"PAYMENT_CAPTURED", R"({"paymentId":"p1"})", "INVALID_STATE", "payment is CAPTURED", paidAndClosed},
    {"PAYMENT_FAILED", R"({"paymentId":"p1","reason":"x"})", "INVALID_STATE", "payment is CAPTURED", paidAndClosed},
    {"PAYMENT_MARKED_UNKNOWN", R"({"paymentId":"p1"})", "INVALID_STATE", "payment is CAPTURED", paidAndClosed},
    {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r-p1","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":1,"paymentIds":["p1"]})", "RECEIPT_DUPLICATE", "receipt r-p1 exists", paidAndClosed},
    {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r2","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":1,"paymentIds":[]})", "RECEIPT_WITHOUT_PAYMENT", "receipt must reference payments", nullptr},
    {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r2","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":1,"paymentIds":["p1"]})", "PAYMENT_NOT_CAPTURED", "payment p1 is PENDING", pending},
    {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r2","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":1,"paymentIds":["p1"]})", "PAYMENT_ALREADY_RECEIPTED", "payment p1 already on receipt r-p1", paidAndClosed},
    {"ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[]})", "ROUND_DUPLICATE", "round r1 exists", sent},
    {"ROUND_SENT", R"({"roundId":"r2","roundNo":1,"lineIds":["l1"],"tickets":[{"ticketId":"k","stationId":"s","lineIds":["l2"]}]})", "TICKET_LINE_OUTSIDE_ROUND", "ticket line l2 not in round", oneLine},
    {"ROUND_SENT", R"({"roundId":"r2","roundNo":1,"lineIds":["l1"],"tickets":[]})", "LINE_VOIDED", "line l1 is voided",
     [](Story& s) {
       oneLine(s);
       s.apply("LINE_VOIDED", R"({"lineId":"l1","reasonCode":"X"})");
     }},
    {"KITCHEN_TICKET_STARTED", R"({"ticketId":"k9"})", "TICKET_NOT_FOUND", "ticket k9 not found", sent},
    {"KITCHEN_TICKET_RECALLED", R"({"ticketId":"k1"})", "INVALID_STATE", "ticket is NEW", sent},
    {"REFUND_ISSUED", R"({"paymentId":"rf","refundedPaymentId":"p1","amountMinor":1})", "INVALID_STATE", "only captured charges can be refunded", pending},
    {"REFUND_ISSUED", R"({"paymentId":"p1","refundedPaymentId":"p1","amountMinor":1})", "PAYMENT_DUPLICATE", "payment p1 exists", paidAndClosed},
    {"REFUND_ISSUED", R"({"paymentId":"rf2","refundedPaymentId":"p1","amountMinor":1,"lineIds":["l2","l1"]})", "LINE_REFUNDED",
     "a line was already refunded from this payment",
     [](Story& s) {
       // Listing l1 again is refused even when another line comes first.
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 1000));
       s.pay("p1", 2000);
       s.apply("REFUND_ISSUED", R"({"paymentId":"rf1","refundedPaymentId":"p1","amountMinor":1000,"lineIds":["l1"]})");
     }},
    {"CHECK_CLOSED", "{}", "NOT_PAID", "amount still due",
     [](Story& s) {
       // A 10 refund leaves 10 due, so the check cannot close.
       oneLine(s);
       s.pay("p1", 1000);
       s.apply("REFUND_ISSUED", R"({"paymentId":"rf","refundedPaymentId":"p1","amountMinor":10})");
     }},
    {"CHECK_CLOSED", "{}", "PAYMENT_IN_PROGRESS", "a payment is still pending or unknown",
     [](Story& s) {
       // 2000 - 1000 captured - 1000 discount leaves nothing due, so the check is PAID, yet the
       // pending p2 still blocks closing.
       s.addLines(lineJson("l1", 2000));
       s.pay("p1", 1000);
       s.apply("PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"c","paymentType":"CASH","amountMinor":1000})");
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1000,"reasonCode":"X"})");
       EXPECT_EQ(s.check().status, CheckStatus::PAID);
     }},
    {"CHECK_VOIDED", R"({"reasonCode":"X"})", "PAYMENT_IN_PROGRESS", "a payment is still pending or unknown", pending},
    {"CHECK_VOIDED", R"({"reasonCode":"X"})", "INVALID_STATE", "check is VOIDED", [](Story& s) { s.apply("CHECK_VOIDED", R"({"reasonCode":"X"})"); }},
    {"CHECK_EXPIRED", "{}", "INVALID_STATE", "only AWAITING_CASH_PAYMENT checks expire, got OPEN", nullptr},
    {"CUSTOMER_ATTACHED", R"({"customerId":"cu1","name":"A"})", "INVALID_STATE", "cannot attach a customer to a VOIDED check",
     [](Story& s) { s.apply("CHECK_VOIDED", R"({"reasonCode":"X"})"); }},
    {"PICKUP_TIME_SET", R"({"pickupAt":"yarın"})", "INVALID_TIME", "pickup time is not a date", nullptr},
    {"TABLE_CHANGED", R"({"tableId":"t2","fromTableId":"t1"})", "TABLE_STALE", "the check moved to another table meanwhile", nullptr},
    {"CHECK_MERGED_IN", "{\"sourceCheckId\":\"c1\",\"sourceDisplayNumber\":1,\"lines\":[" + lineJson("m", 1) + "],\"sentLineIds\":[]}", "MERGE_SELF", "a check cannot be merged into itself", nullptr},
    {"CHECK_MERGED_IN", "{\"sourceCheckId\":\"c2\",\"sourceDisplayNumber\":1,\"lines\":[" + lineJson("m", 1) + "],\"sentLineIds\":[]}", "PAYMENT_EXISTS", "a check with payments cannot take another check", pending},
    {"CHECK_MERGED_OUT", R"({"targetCheckId":"c2"})", "PAYMENT_EXISTS", "a check with payments cannot be merged", pending},
    {"CHECK_MERGED_OUT", R"({"targetCheckId":"c2"})", "ADJUSTMENTS_EXIST", "remove the discounts before merging",
     [](Story& s) {
       // Any adjustment blocks merging the check into another.
       oneLine(s);
       s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":1,"reasonCode":"X"})");
     }},
    {"LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":5})", "NO_CUSTOMER", "points need the customer of the check", nullptr},
    {"LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":0})", "INVALID_POINTS", "points must be a positive whole number", withCustomer},
    {"LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":5})", "ALREADY_EARNED", "points were already earned on this check",
     [](Story& s) {
       // A check earns points only once.
       withCustomer(s);
       s.apply("LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":5})");
     }},
    {"VOUCHER_ISSUED", R"({"voucherId":"v1","code":"ABCD","amountMinor":100,"percentBp":1000})", "INVALID_VOUCHER", "a voucher is an amount or a percentage", nullptr},
    {"VOUCHER_ISSUED", R"({"voucherId":"v1","code":"ABCD","percentBp":1000})", "DUPLICATE_VOUCHER", "voucher already issued",
     [](Story& s) { s.apply("VOUCHER_ISSUED", R"({"voucherId":"v1","code":"ABCD","amountMinor":100})"); }},
    {"VOUCHER_REDEEMED", R"({"voucherId":"v1","code":"ABCD","amountMinor":100})", "VOUCHER_USED", "this voucher is already on the check",
     [](Story& s) { s.apply("VOUCHER_REDEEMED", R"({"voucherId":"v1","code":"ABCD","amountMinor":100})"); }},
    {"TABLE_TENT_RETURNED", "{}", "NO_TABLE_TENT", "this order has no number stand", nullptr},
    {"CHECK_PARKED", R"({"label":null})", "ALREADY_PARKED", "this sale is already waiting", [](Story& s) { s.apply("CHECK_PARKED", R"({"label":" Ali "})"); }},
    {"CHECK_PARKED", R"({"label":null})", "INVALID_STATE", "a table check stays on its table; only counter sales are put aside",
     [](Story& s) { s.apply("TABLE_CHANGED", R"({"tableId":"t1","fromTableId":null})"); }},
    {"CHECK_UNPARKED", "{}", "NOT_PARKED", "this sale is not waiting", nullptr},
    {"KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":"acele"})", "NOTHING_SENT", "the kitchen has nothing of this check yet; send the order first", nullptr},
    {"KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":"acele"})", "NOTE_EXISTS", "this note was already sent",
     [](Story& s) {
       // Sending needs something already sent to the kitchen, so the round comes first.
       sent(s);
       s.apply("KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":" acele "})");
       // The sent note text is trimmed.
       EXPECT_EQ(s.check().kitchenNotes[0].text, "acele");
     }},
};

// The index comes first because several refusals share a code, which alone would give duplicate
// test names.
INSTANTIATE_TEST_SUITE_P(Rules, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::to_string(info.index) + "_" + info.param.code; });

TEST(ApplyEvent, ARangeFailureIsDistinctAndLeavesTheCheckAsItWas) {
  Story story;
  const Check before = story.open();
  // Text captured before applying, to show the failing event left the original check untouched.
  const std::string text = checkToText(before);
  // Each value is a safe integer, their product is not.
  auto e = story.event("LINES_ADDED", "{\"lines\":[" + lineJson("l1", 9007199254740991, 2000) + "]}");
  // The failure is a RangeFailure, not a DomainError, so callers can tell the two apart.
  EXPECT_THROW(applyEvent(before, e), RangeFailure);
  EXPECT_EQ(checkToText(before), text);
  Story delivered;
  delivered.open();
  delivered.addLines(lineJson("l1", 1000));
  delivered.apply("ROUND_SENT", R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[]})");
  delivered.apply("COURIER_ASSIGNED", R"({"courierId":"k1","courierName":"Ali"})");
  delivered.apply("COURIER_DEPARTED");
  // 18014398509481984 is 2^54, beyond the safe integer range on its own.
  auto cash = delivered.event("COURIER_CASH_RETURNED", R"({"amountMinor":18014398509481984})");
  EXPECT_THROW(applyEvent(delivered.check(), cash), RangeFailure);
}

// Changed in place, a check must still show no trace of an event that fails after a rule already
// changed part of it: totals that leave the safe range or lose a parent, a later payment of a
// receipt, a value read after the checks.
struct LateFailure {
  std::string name;
  std::function<void(Story&)> before;
  std::string type;
  std::string payload;

  // Lets GoogleTest print a failing case by its name instead of raw bytes.
  friend void PrintTo(const LateFailure& failure, std::ostream* out) { *out << failure.name; }
};

const std::vector<LateFailure> kLateFailures{
    {"LinesPastTheSafeRange", [](Story& s) { s.addLines(lineJson("l1", 1000)); }, "LINES_ADDED",
     "{\"lines\":[" + lineJson("l2", 1000) + "," + lineJson("l3", 9007199254740991, 2000) + "]}"},
    {"LinesOnAPaidCheck",
     [](Story& s) {
       // A paid check reopens when lines are added, so the failure comes after the status change.
       s.addLines(lineJson("l1", 1000));
       s.pay("p1", 1000);
     },
     "LINES_ADDED", "{\"lines\":[" + lineJson("l2", 9007199254740991, 2000) + "]}"},
    {"OptionOfAVoidedLine",
     [](Story& s) {
       // The option's parent l1 is voided, a failure found only after the checks on its other
       // fields.
       s.addLines(lineJson("l1", 1000) + "," + lineJson("l2", 500));
       s.apply("LINE_VOIDED", R"({"lineId":"l1","reasonCode":"X"})");
     },
     "LINES_ADDED", "{\"lines\":[" + lineJson("o1", 100, 1000, "l1", "MODIFIER") + "]}"},
    {"SurchargePastTheSafeRange", [](Story& s) { s.addLines(lineJson("l1", 9000000000000000)); }, "ADJUSTMENT_APPLIED",
     R"({"adjustmentId":"a1","adjustmentType":"SURCHARGE","amountMinor":9000000000000000,"reasonCode":"X"})"},
    {"MergedLinesPastTheSafeRange", [](Story& s) { s.addLines(lineJson("l1", 1000)); }, "CHECK_MERGED_IN",
     R"({"sourceCheckId":"c7","sourceDisplayNumber":4,"lines":[)" + lineJson("m1", 9007199254740991, 2000) + R"(],"sentLineIds":["m1"]})"},
    {"ReceiptWithAPaymentNotCaptured",
     [](Story& s) {
       // p1 is captured without a receipt and p2 left pending, so the receipt passes p1 before
       // failing on p2.
       s.addLines(lineJson("l1", 1000));
       s.pay("p1", 400, false);
       s.apply("PAYMENT_STARTED", R"({"paymentId":"p2","paymentMethodId":"card","paymentType":"CARD","amountMinor":600})");
     },
     "FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r1","fiscalDeviceId":"f1","receiptNo":"1","zNo":"2","totalMinor":1000,"paymentIds":["p1","p2"]})"},
    {"RoundNumberPastTheSafeRange", [](Story& s) { s.addLines(lineJson("l1", 1000)); }, "ROUND_SENT",
     R"({"roundId":"r1","roundNo":18014398509481984,"lineIds":["l1"],"tickets":[]})"},
    {"FirstVoucherPastTheSafeRange", [](Story&) {}, "VOUCHER_REDEEMED",
     R"({"voucherId":"v1","code":"ABCD","amountMinor":18014398509481984})"},
};

class LateFailures : public ::testing::TestWithParam<LateFailure> {};

TEST_P(LateFailures, LeaveACheckChangedInPlaceAsItWas) {
  Story story;
  story.open();
  GetParam().before(story);
  // A copy, so the check changed in place is a separate object from the one inside the story.
  Check check = story.check();
  const std::string before = checkToText(check);
  const auto event = story.event(GetParam().type, GetParam().payload);
  bool failed = false;
  try {
    // Either failure type counts; what matters is that the check's text is the same afterwards.
    applyEventInPlace(check, event);
  } catch (const DomainError&) {
    failed = true;
  } catch (const RangeFailure&) {
    failed = true;
  }
  EXPECT_TRUE(failed) << GetParam().type << " was accepted";
  EXPECT_EQ(checkToText(check), before);
}

INSTANTIATE_TEST_SUITE_P(Rules, LateFailures, ::testing::ValuesIn(kLateFailures), [](const auto& info) { return info.param.name; });

// The receiving path reads a checked event's envelope straight from its JSON, moving the payload;
// it must read what the described conversion reads, members in any order, optional ones absent.
TEST(CarriedEnvelope, ReadsWhatTheDescribedConversionReads) {
  // All members in the described order, with both optional members present.
  const std::string inOrder =
      R"({"id":"e1","checkId":"c1","tenantId":"t1","storeId":"s1","deviceId":"pos-1","deviceSeq":3,"storeSeq":41,)"
      R"("hlc":"1765000000000-00001-pos-1","occurredAt":"2026-12-12T12:00:01.000Z","userId":"u1","schemaVersion":1,)"
      R"("type":"TABLE_NOTE_SET","payload":{"note":"cam kenarı"}})";
  // Members in reverse order, no storeSeq, a null userId and a time without milliseconds.
  const std::string shuffled =
      R"({"payload":{"lineId":"l1","reasonCode":"X"},"type":"LINE_VOIDED","schemaVersion":1,"occurredAt":"2026-12-12T12:00:02Z",)"
      R"("hlc":"1765000000000-00002-pos-2","deviceSeq":4,"deviceId":"pos-2","storeId":"s1","tenantId":"t1","checkId":"c1","id":"e2",)"
      R"("userId":null})";
  for (const auto& text : {inOrder, shuffled}) {
    // validateEvent returns a result with valid() and the carried JSON that the envelope reader
    // consumes.
    auto checked = events::validateEvent(boost::json::parse(text));
    ASSERT_TRUE(checked.valid()) << text;
    auto described = checked.carried;
    // The described conversion needs the optional members present, so any absent one is added as
    // null before converting.
    for (const char* optional : {"storeSeq", "userId"})
      if (!described.as_object().contains(optional)) described.as_object().emplace(optional, nullptr);
    const auto expected = boost::json::value_from(boost::json::value_to<events::Envelope>(described));
    // carriedEnvelope takes the carried JSON by move; both envelopes are turned back into JSON to
    // compare every field.
    EXPECT_EQ(boost::json::value_from(events::carriedEnvelope(std::move(checked.carried))), expected) << text;
  }
}

} // namespace
