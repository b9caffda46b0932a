/*
 * Tests validateEvent, which checks a parsed event against the contract for its envelope and its
 * type's payload. It returns every problem found, each as a dotted path and a message, together
 * with a carried copy that keeps only defined fields. kValid holds one accepted payload per event
 * type, event wraps a payload in a fixed envelope, and problemsOf joins the two. The tests confirm
 * that every type is covered, check the trimming, dropping and ordering rules of the carried copy,
 * and check the exact path and message for each kind of breach.
 */
#include "events/contract.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <set>

using namespace kuvel::events;
namespace json = boost::json;

namespace {

// This line record has every field present, with optional ones set to null. The refusal tests edit
// copies of this text by substring replacement, so spellings such as "kitchenRouteCode":"GRILL"
// must stay exactly as written.
const char* kLine = R"({"id":"l1","parentLineId":null,"lineType":"PRODUCT","productId":"p1","modifierGroupId":null,"modifierId":null,
  "modifierAction":null,"name":"Adana Dürüm","shortName":"Adana","quantityMilli":1000,"unitPriceMinor":32000,"taxCategoryCode":"KDV10",
  "taxRateBp":1000,"kitchenRouteCode":"GRILL","note":null,"allocationWeightMinor":null})";

// One valid payload for every event type.
const std::map<std::string, std::string> kValid{
    {"CHECK_OPENED", R"({"businessDate":"2026-12-12","displayNumber":42,"channel":"POS","serviceType":"DINE_IN","paymentTiming":"POSTPAY",
      "currencyCode":"TRY","catalogVersion":7,"tableId":"t1","tableTent":"  12 ","externalOrder":{"platform":"Yemek","orderId":"o-1"}})"},
    {"LINES_ADDED", std::string(R"({"lines":[)") + kLine + "]}"},
    {"LINE_VOIDED", R"({"lineId":"l1","reasonCode":"WRONG","approvedByUserId":"u9"})"},
    {"LINE_SPLIT", R"({"lineId":"l1","quantityMilli":500,"newLineId":"l2","newChildIds":{"c1":"c2"}})"},
    {"ADJUSTMENT_APPLIED", R"({"adjustmentId":"a1","adjustmentType":"DISCOUNT","amountMinor":500,"reasonCode":"MANAGER"})"},
    {"CASH_PAYMENT_REQUESTED", R"({"expiresAt":"2026-12-12T15:30:00.5+03:00"})"},
    {"PAYMENT_STARTED", R"({"paymentId":"pay1","paymentMethodId":"m1","paymentType":"CARD","amountMinor":32000,"lineIds":[]})"},
    {"PAYMENT_CAPTURED", R"({"paymentId":"pay1","card":{"brand":"VISA","maskedPan":"4543********1234","authCode":"123456"}})"},
    {"PAYMENT_FAILED", R"({"paymentId":"pay1","reason":""})"},
    {"PAYMENT_MARKED_UNKNOWN", R"({"paymentId":"pay1"})"},
    {"FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r1","fiscalDeviceId":"f1","receiptNo":"0012","zNo":"0003","totalMinor":32000,"paymentIds":["pay1"]})"},
    {"ROUND_SENT", R"({"roundId":"rd1","roundNo":1,"lineIds":["l1"],"tickets":[{"ticketId":"k1","stationId":"s1","lineIds":["l1"]}]})"},
    {"KITCHEN_TICKET_STARTED", R"({"ticketId":"k1"})"},
    {"KITCHEN_TICKET_READY", R"({"ticketId":"k1"})"},
    {"KITCHEN_TICKET_RECALLED", R"({"ticketId":"k1"})"},
    {"FULFILLMENT_COMPLETED", R"({"auto":false})"},
    {"REFUND_ISSUED", R"({"paymentId":"pay2","refundedPaymentId":"pay1","amountMinor":1000,"paymentType":"CASH"})"},
    {"CHECK_CLOSED", "{}"},
    {"CHECK_VOIDED", R"({"reasonCode":"EMPTY"})"},
    {"CHECK_EXPIRED", "{}"},
    {"TABLE_CHANGED", R"({"tableId":"t2","fromTableId":null})"},
    {"PICKUP_TIME_SET", R"({"pickupAt":null})"},
    {"CHECK_MERGED_IN", std::string(R"({"sourceCheckId":"c0","sourceDisplayNumber":0,"lines":[)") + kLine + R"(],"sentLineIds":[]})"},
    {"CHECK_MERGED_OUT", R"({"targetCheckId":"c2"})"},
    {"COURIER_ASSIGNED", R"({"courierId":"k7","courierName":"Mehmet"})"},
    {"COURIER_DEPARTED", "{}"},
    {"TABLE_TENT_RETURNED", "{}"},
    {"TABLE_NOTE_SET", R"({"note":null})"},
    {"KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":" acısız "})"},
    {"CHECK_PARKED", R"({"label":"Ahmet Bey"})"},
    {"CHECK_UNPARKED", "{}"},
    {"VOUCHER_ISSUED", R"({"voucherId":"v1","code":"ABCD-1234","percentBp":1000})"},
    {"VOUCHER_REDEEMED", R"({"voucherId":"v1","code":"ABCD","amountMinor":0})"},
    {"LOYALTY_POINTS", R"({"customerId":"cu1","kind":"EARN","points":12})"},
    {"COURIER_CASH_RETURNED", R"({"amountMinor":0})"},
    {"CUSTOMER_ATTACHED", R"({"customerId":"cu1","name":"Ayşe Yılmaz","address":{"line":"Atatürk Cd. 5"},
      "billing":{"kind":"COMPANY","taxNumber":"1234567890","title":"Yılmaz Gıda Ltd."}})"},
};

// Envelope fields are written in a fixed order, and envelopeExtra lands just before type, so a
// test can slip in an extra field. The payload text is inserted as it is.
std::string event(const std::string& type, const std::string& payload, const std::string& envelopeExtra = "") {
  return R"({"id":"e1","checkId":"c1","tenantId":"tn","storeId":"st","deviceId":"dev-1","deviceSeq":1,"storeSeq":null,
    "hlc":"1765540000000-00000-dev-1","occurredAt":"2026-12-12T12:00:00.000Z","userId":null,"schemaVersion":1)" +
         envelopeExtra + R"(,"type":")" + type + R"(","payload":)" + payload + "}";
}

// json::parse throws on text that is not valid JSON, so each payload must at least parse before
// validateEvent sees it.
std::vector<Problem> problemsOf(const std::string& type, const std::string& payload) { return validateEvent(json::parse(event(type, payload))).problems; }

} // namespace

TEST(EventContract, EveryTypeHasAValidPayload) {
  std::set<std::string> covered;
  // Every declared type must have an entry. Since each covered type is also a kValid key, equal
  // sizes mean kValid holds no type outside kEventTypes.
  for (auto type : kEventTypes) {
    ASSERT_TRUE(kValid.contains(std::string(type))) << type;
    const auto result = validateEvent(json::parse(event(std::string(type), kValid.at(std::string(type)))));
    EXPECT_TRUE(result.valid()) << type << ": " << (result.problems.empty() ? "" : result.problems[0].path + " " + result.problems[0].message);
    covered.insert(std::string(type));
  }
  EXPECT_EQ(covered.size(), kValid.size());
}

TEST(EventContract, CarriesTrimmedTextsAndDropsUndefinedFieldsKeepingTheOrder) {
  // The extra envelope field is accepted and simply left out of the carried copy.
  const auto result = validateEvent(json::parse(event("CHECK_OPENED", kValid.at("CHECK_OPENED"), R"(,"extra":1)")));
  ASSERT_TRUE(result.valid());
  // The carried tableTent is trimmed from "  12 " to "12".
  EXPECT_EQ(result.carried.at("payload").at("tableTent"), "12");
  EXPECT_FALSE(result.carried.as_object().contains("extra"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.carried.as_object()) keys.emplace_back(key);
  // Keys come out in the contract's order, including storeSeq and userId sent as null.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "checkId", "tenantId", "storeId", "deviceId", "deviceSeq", "storeSeq", "hlc", "occurredAt",
                                            "userId", "schemaVersion", "type", "payload"}));
  const auto voided = validateEvent(json::parse(event("LINE_VOIDED", R"({"lineId":"l1","reasonCode":"X","why":"extra"})")));
  ASSERT_TRUE(voided.valid());
  // Undefined payload fields are dropped as well, and the remaining fields keep their order.
  EXPECT_EQ(json::serialize(voided.carried.at("payload")), R"({"lineId":"l1","reasonCode":"X"})");
  // Text made only of spaces is empty after trimming and is refused.
  EXPECT_EQ(problemsOf("KITCHEN_NOTE_SENT", R"({"noteId":"n1","text":"   "})"), (std::vector<Problem>{{"payload.text", "must not be empty"}}));
}

TEST(EventContract, RefusesWhatBreaksTheContractWithPathsAndMessages) {
  std::string line(kLine);
  // Returns a two-line payload whose second line is the edited copy, so every problem path points
  // at index 1 while the unchanged first line passes.
  auto lineWith = [&](const std::string& from, const std::string& to) {
    std::string changed = line;
    changed.replace(changed.find(from), from.size(), to);
    return R"({"lines":[)" + line + "," + changed + "]}";
  };
  struct Case {
    std::string type;
    std::string payload;
    std::vector<Problem> problems;
  };
  // Exactly at the 200-character cap, in ASCII.
  const std::string name200(200, 'a');
  const std::string astral200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xF0\x9F\x8D\x95"; // a character outside the basic plane, 2 UTF-16 units
    return s;
  }();
  // An empty expected list means the edit is accepted. kitchenRouteCode may be null but not
  // absent, and 1000000 is the highest allowed quantity. 9007199254740992 is 2^53, the first
  // integer past the range a double holds exactly. The name cap counts characters: 200 characters
  // outside the basic plane pass, even as 400 UTF-16 units, and one more character fails.
  const std::vector<Case> cases{
      {"CHECK_CLOSED", R"({"note":"x"})", {{"payload.note", "not allowed: this payload must be empty"}}},
      {"LINES_ADDED", lineWith(R"("kitchenRouteCode":"GRILL",)", ""), {{"payload.lines.1.kitchenRouteCode", "required"}}},
      {"LINES_ADDED", lineWith(R"("kitchenRouteCode":"GRILL")", R"("kitchenRouteCode":null)"), {}},
      {"LINES_ADDED", lineWith(R"("quantityMilli":1000)", R"("quantityMilli":1000000)"), {}},
      {"LINES_ADDED", lineWith(R"("quantityMilli":1000)", R"("quantityMilli":1000001)"), {{"payload.lines.1.quantityMilli", "must be at most 1000000"}}},
      {"LINES_ADDED", lineWith(R"("unitPriceMinor":32000)", R"("unitPriceMinor":9007199254740992)"),
       {{"payload.lines.1.unitPriceMinor", "must be a safe integer (minor units)"}}},
      {"LINES_ADDED", lineWith(R"("name":"Adana Dürüm")", R"("name":")" + astral200 + R"(")"), {}},
      {"LINES_ADDED", lineWith(R"("name":"Adana Dürüm")", R"("name":")" + astral200 + R"(x")"), {{"payload.lines.1.name", "must have at most 200 characters"}}},
      {"LINES_ADDED", lineWith(R"("name":"Adana Dürüm")", R"("name":")" + name200 + R"(")"), {}},
      {"LINES_ADDED", R"({"lines":[]})", {{"payload.lines", "must have at least 1 entries"}}},
      {"CHECK_OPENED", R"({"businessDate":"2026-13-45","displayNumber":100000,"channel":"PHONE","serviceType":"DINE_IN","paymentTiming":"PREPAY",
        "currencyCode":"TL","catalogVersion":0,"tableTent":"   "})",
       {{"payload.displayNumber", "must be at most 99999"},
        {"payload.channel", "must be one of KIOSK, POS, WAITER, QR_TABLE, DELIVERY_PLATFORM"},
        {"payload.currencyCode", "must have at least 3 characters"},
        {"payload.tableTent", "must not be empty"}}},
      {"PAYMENT_CAPTURED", R"({"paymentId":"p","card":{"maskedPan":"4543123412341234"}})", {{"payload.card.maskedPan", "card number must be masked"}}},
      {"PAYMENT_CAPTURED", R"({"paymentId":"p","card":{"maskedPan":"4543-****-1234"}})", {{"payload.card.maskedPan", "masked PAN only"}}},
      {"PAYMENT_STARTED", R"({"paymentId":"p","paymentMethodId":"m","paymentType":"CASH","amountMinor":0})", {{"payload.amountMinor", "must be positive"}}},
      {"PAYMENT_STARTED", R"({"paymentId":"p","paymentMethodId":"m","paymentType":"CASH","amountMinor":1.5})",
       {{"payload.amountMinor", "must be a safe integer (minor units)"}}},
      {"LOYALTY_POINTS", R"({"customerId":"c","kind":"EARN","points":1,"campaignIds":null})", {{"payload.campaignIds", "must not be null"}}},
      {"TABLE_CHANGED", R"({"tableId":"t2"})", {{"payload.fromTableId", "required"}}},
      {"ROUND_SENT", R"({"roundId":"r","roundNo":0,"lineIds":["l1",""],"tickets":[{"ticketId":"k","stationId":"s","lineIds":[]}]})",
       {{"payload.roundNo", "must be at least 1"}, {"payload.lineIds.1", "must not be empty"}, {"payload.tickets.0.lineIds", "must have at least 1 entries"}}},
      {"CUSTOMER_ATTACHED", R"({"customerId":"c","name":"A","billing":{"kind":"PERSON","taxNumber":"12345","title":""}})",
       {{"payload.billing.kind", "must be one of INDIVIDUAL, COMPANY"}, {"payload.billing.taxNumber", "must be 10 to 11 digits"}, {"payload.billing.title", "must not be empty"}}},
      {"LINE_SPLIT", R"({"lineId":"l","quantityMilli":1,"newLineId":"n","newChildIds":{"a":7}})", {{"payload.newChildIds.a", "must be an identifier of 1 to 64 characters"}}},
  };
  // Each list must match exactly and in order. One payload may yield several problems, and paths
  // name array indices such as lineIds.1 and map keys such as newChildIds.a. An absent fromTableId
  // is "required", while a null campaignIds is refused even though the field may be absent. A zero
  // amount is not positive and 1.5 is not a whole amount. A bare-digit card number and one with
  // separators get different messages.
  for (const auto& c : cases) EXPECT_EQ(problemsOf(c.type, c.payload), c.problems) << c.type << " " << c.payload;
}

TEST(EventContract, ChecksTheEnvelope) {
  struct Case {
    std::string text;
    std::vector<Problem> problems;
  };
  // Each envelope is closed with an empty CHECK_CLOSED payload. base lacks storeSeq and userId,
  // and the first cases show both may be absent.
  const std::string payload = R"(,"type":"CHECK_CLOSED","payload":{}})";
  const std::string base = R"({"id":"e1","checkId":"c1","tenantId":"tn","storeId":"st","deviceId":"d","deviceSeq":1,"hlc":"h","schemaVersion":1,)";
  // occurredAt accepts Z or a numeric offset, with fractional seconds. It needs seconds and a real
  // date, and 2025 has no 29 February. An unknown type is reported alone even though other
  // envelope fields are missing. A missing payload is "required", and a non-object event gets the
  // empty path.
  const std::vector<Case> cases{
      {base + R"("occurredAt":"2026-12-12T15:00:00+03:00")" + payload, {}},
      {base + R"("occurredAt":"2026-12-12T15:00:00.1Z")" + payload, {}},
      {base + R"("occurredAt":"2025-02-29T12:00:00Z")" + payload, {{"occurredAt", "must be an ISO 8601 date-time with seconds and an offset"}}},
      {base + R"("occurredAt":"2026-12-12T15:00Z")" + payload, {{"occurredAt", "must be an ISO 8601 date-time with seconds and an offset"}}},
      {R"({"id":"","checkId":"c1","tenantId":"tn","storeId":"st","deviceId":"d","deviceSeq":0,"hlc":"h","schemaVersion":2,"occurredAt":"2026-12-12T15:00:00Z")" + payload,
       {{"id", "must not be empty"}, {"deviceSeq", "must be at least 1"}, {"schemaVersion", "must be 1"}}},
      {R"({"type":"CHECK_REOPENED","payload":{}})", {{"type", "must be one of the event types"}}},
      {base + R"("occurredAt":"2026-12-12T15:00:00Z","type":"CHECK_CLOSED"})", {{"payload", "required"}}},
      {"[]", {{"", "must be a record"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(validateEvent(json::parse(c.text)).problems, c.problems) << c.text;
}
