// A refused event leaves no trace: over generated sequences that mix accepted and refused events,
// the check kept in place equals, as JSON text, the check made from the accepted events alone by
// the copying form of applyEvent.
#include "check_story.h"

#include "base/range_failure.h"

#include <random>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;

namespace {

// Produces a reproducible stream of event types and JSON payloads from a seed. Ids come from small
// pools (l0–l7, p0–p3, and so on), so events often hit lines or payments that exist and often ones
// that do not, which yields both accepted and refused events.
class EventGenerator {
public:
  explicit EventGenerator(unsigned seed) : random_(seed) {}

  std::pair<std::string, std::string> next() {
    // The values run from 0 to 23; 23 falls to the default. Line additions and payment starts each
    // get two values to weight them up.
    switch (pick(24)) {
    case 0:
    case 1: {
      std::string lines;
      // One to three lines per event.
      for (int i = 0, n = 1 + pick(3); i < n; ++i) {
        // About a third are child lines, whose parent id is drawn from the same pool and may not
        // exist.
        const bool child = pick(3) == 0;
        // Prices 0 to 3000 in steps of 750, quantities of 1000 to 3000 thousandths, and rate 1000
        // or 2000.
        lines += (i ? "," : "") + lineJson(id("l", 8), pick(5) * 750, 1000 * (1 + pick(3)), child ? id("l", 8) : "",
                                           child ? (pick(2) ? "MODIFIER" : "COMBO_COMPONENT") : (pick(4) ? "PRODUCT" : "COMBO"),
                                           pick(2) ? 1000 : 2000);
      }
      return {"LINES_ADDED", R"({"lines":[)" + lines + "]}"};
    }
    case 2: return {"LINE_VOIDED", R"({"lineId":")" + id("l", 8) + R"(","reasonCode":"X"})"};
    case 3:
      // Split quantities run from 0 to 2500 in steps of 500. New ids come from a wider pool
      // (l0–l11), so they can clash with existing lines.
      return {"LINE_SPLIT", R"({"lineId":")" + id("l", 8) + R"(","quantityMilli":)" + std::to_string(500 * pick(6)) + R"(,"newLineId":")" +
                                id("l", 12) + R"(","newChildIds":{")" + id("l", 8) + R"(":")" + id("l", 12) + R"("}})"};
    case 4: {
      static const char* types[] = {"DISCOUNT", "COMP", "SURCHARGE", "SERVICE_CHARGE"};
      // Amounts run from −100 to 2899, so negative and zero amounts occur.
      return {"ADJUSTMENT_APPLIED", R"({"adjustmentId":")" + id("a", 4) + R"(","adjustmentType":")" + types[pick(4)] +
                                        R"(","amountMinor":)" + std::to_string(static_cast<int>(pick(3000)) - 100) + R"(,"reasonCode":"X"})"};
    }
    case 5:
    case 6:
      return {"PAYMENT_STARTED", R"({"paymentId":")" + id("p", 4) + R"(","paymentMethodId":"m","paymentType":"CARD","amountMinor":)" +
                                     std::to_string(1 + pick(4000)) + "}"};
    case 7: return {"PAYMENT_CAPTURED", R"({"paymentId":")" + id("p", 4) + R"("})"};
    case 8: return {pick(2) ? "PAYMENT_FAILED" : "PAYMENT_MARKED_UNKNOWN", R"({"paymentId":")" + id("p", 4) + R"(","reason":"x"})"};
    case 9:
      return {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":")" + id("r", 3) + R"(","fiscalDeviceId":"f","receiptNo":"1","zNo":"1","totalMinor":1,"paymentIds":[")" +
                                           id("p", 4) + R"("]})"};
    case 10:
      // Refund ids come from p0–p5 and so can collide with payment ids from p0–p3.
      return {"REFUND_ISSUED", R"({"paymentId":")" + id("p", 6) + R"(","refundedPaymentId":")" + id("p", 4) + R"(","amountMinor":)" +
                                   std::to_string(1 + pick(3000)) + "}"};
    case 11: {
      const std::string a = id("l", 8), b = id("l", 8);
      // The ticket lists only a, while the round lists a and b, which may be the same id.
      return {"ROUND_SENT", R"({"roundId":")" + id("rd", 4) + R"(","roundNo":1,"lineIds":[")" + a + R"(",")" + b +
                                R"("],"tickets":[{"ticketId":")" + id("k", 4) + R"(","stationId":"s","lineIds":[")" + a + R"("]}]})"};
    }
    case 12: {
      static const char* types[] = {"KITCHEN_TICKET_STARTED", "KITCHEN_TICKET_READY", "KITCHEN_TICKET_RECALLED"};
      return {types[pick(3)], R"({"ticketId":")" + id("k", 4) + R"("})"};
    }
    case 13: return {"FULFILLMENT_COMPLETED", R"({"auto":false})"};
    case 14: return {pick(3) ? "CHECK_CLOSED" : "CHECK_VOIDED", R"({"reasonCode":"X"})"};
    case 15: return {"TABLE_CHANGED", R"({"tableId":")" + id("t", 3) + R"(","fromTableId":)" + (pick(2) ? "null" : "\"" + id("t", 3) + "\"") + "}"};
    case 16: return {pick(2) ? "CHECK_PARKED" : "CHECK_UNPARKED", R"({"label":" bekliyor "})"};
    case 17:
      return {"CHECK_MERGED_IN", R"({"sourceCheckId":")" + id("c", 3) + R"(","sourceDisplayNumber":1,"lines":[)" + lineJson(id("l", 12), 900) +
                                     R"(],"sentLineIds":[")" + id("l", 12) + R"("]})"};
    case 18: return {"KITCHEN_NOTE_SENT", R"({"noteId":")" + id("n", 3) + R"(","text":" acele "})"};
    case 19: return {"CUSTOMER_ATTACHED", R"({"customerId":")" + id("cu", 2) + R"(","name":"Ayşe"})"};
    case 20:
      return {"LOYALTY_POINTS", R"({"customerId":")" + id("cu", 2) + R"(","kind":")" + (pick(2) ? "EARN" : "REDEEM") + R"(","points":)" +
                                    std::to_string(pick(50)) + "}"};
    case 21: return {pick(2) ? "VOUCHER_ISSUED" : "VOUCHER_REDEEMED", R"({"voucherId":")" + id("v", 3) + R"(","code":"ABCD","amountMinor":100})"};
    case 22: {
      static const char* types[] = {"COURIER_ASSIGNED", "COURIER_DEPARTED", "COURIER_CASH_RETURNED", "CASH_PAYMENT_REQUESTED", "CHECK_EXPIRED"};
      // All five types share one payload.
      return {types[pick(5)], R"({"courierId":"k","courierName":"Ali","amountMinor":100,"expiresAt":"2026-12-12T13:00:00Z"})"};
    }
    default: return {"TABLE_NOTE_SET", pick(2) ? R"({"note":null})" : R"({"note":" pencere "})"};
    }
  }

  // Public, so the test draws the opening payload and each event's optional argument from the same
  // stream, which keeps every seed's whole sequence reproducible.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

private:
  std::string id(const char* prefix, int pool) { return prefix + std::to_string(pick(pool)); }

  std::mt19937 random_;
};

TEST(RefusalProperty, ARefusedEventLeavesNoTrace) {
  int accepted = 0;
  int refused = 0;
  // 300 seeds of 60 events each give 18000 attempts.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    EventGenerator generate(seed);
    Story story;
    std::vector<events::Envelope> kept{story.event("CHECK_OPENED", kuvel::domain::testing::openPayload(generate.pick(2) ? "POSTPAY" : "PREPAY"))};
    // The copying form with nullptr builds the check from the opening event.
    Check check = applyEvent(nullptr, kept.front());
    for (int step = 0; step < 60; ++step) {
      auto [type, payload] = generate.next();
      // About half the events carry the optional third argument "u2".
      auto event = story.event(type, payload, generate.pick(2) ? std::optional<std::string>("u2") : std::nullopt);
      const std::string before = checkToText(check);
      try {
        // Only events that applyEventInPlace accepts are kept for the replay.
        applyEventInPlace(check, event);
        kept.push_back(std::move(event));
        ++accepted;
      } catch (const DomainError&) {
        ++refused;
        ASSERT_EQ(checkToText(check), before);
      } catch (const RangeFailure&) {
        ++refused;
        ASSERT_EQ(checkToText(check), before);
      }
    }
    // The copying form is replayed over the kept events alone.
    Check replayed = applyEvent(nullptr, kept.front());
    for (std::size_t i = 1; i < kept.size(); ++i) replayed = applyEvent(replayed, kept[i]);
    ASSERT_EQ(checkToText(replayed), checkToText(check)) << "seed " << seed;
  }
  // The sequences must really mix both kinds.
  EXPECT_GT(accepted, 3000);
  EXPECT_GT(refused, 3000);
}

} // namespace
