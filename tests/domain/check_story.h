/*
 * Helpers for driving the check reducer in tests. lineJson and openPayload build payload text.
 * Story gives each event of one check a growing sequence number, an id, an HLC and a time. It
 * builds the first check with applyEvent from null and changes it in place with applyEventInPlace
 * afterwards. apply expects acceptance, refuse expects a DomainError and an unchanged check, and
 * open, addLines and pay wrap common sequences.
 */
#pragma once
// Events for one check, applied one after another, for tests of the reducer.
#include "base/domain_error.h"
#include "domain/apply_event.h"
#include "domain/check_json.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kuvel::domain::testing {

// Values are spliced into the text without escaping, so ids and names must not contain quotes. An
// empty parent becomes JSON null, and any other parent becomes a quoted id. The defaults give one
// unit (1000 milli) at a rate of 1000 bp. The id also fills "Line <id>" as the name and the id
// alone as the short name.
inline std::string lineJson(const std::string& id, std::int64_t priceMinor, std::int64_t quantityMilli = 1000,
                            const std::string& parent = "", const std::string& type = "PRODUCT", std::int64_t rateBp = 1000) {
  return R"({"id":")" + id + R"(","parentLineId":)" + (parent.empty() ? "null" : "\"" + parent + "\"") + R"(,"lineType":")" + type +
         R"(","productId":null,"modifierGroupId":null,"modifierId":null,"modifierAction":null,"name":"Line )" + id +
         R"(","shortName":")" + id + R"(","quantityMilli":)" + std::to_string(quantityMilli) +
         R"(,"unitPriceMinor":)" + std::to_string(priceMinor) + R"(,"taxCategoryCode":"FOOD","taxRateBp":)" + std::to_string(rateBp) +
         R"(,"kitchenRouteCode":null,"note":null,"allocationWeightMinor":null})";
}

// extra is inserted just before the closing brace, so callers pass it starting with a comma.
inline std::string openPayload(const std::string& timing = "POSTPAY", const std::string& extra = "") {
  return R"({"businessDate":"2026-12-12","displayNumber":7,"channel":"POS","serviceType":"DELIVERY","paymentTiming":")" + timing +
         R"(","currencyCode":"TRY","catalogVersion":3)" + extra + "}";
}

class Story {
public:
  explicit Story(std::string checkId = "c1") : checkId_(std::move(checkId)) {}

  // seq_ grows for every event made, refused ones included. The HLC pads the sequence to five
  // digits, so seq 7 gives "1765000000000-00007-pos-1". The payload must parse as a JSON object,
  // or this throws.
  events::Envelope event(const std::string& type, const std::string& payload, std::optional<std::string> userId = "u1") {
    ++seq_;
    events::Envelope e;
    e.id = "e" + std::to_string(seq_);
    e.checkId = checkId_;
    e.tenantId = "t1";
    e.storeId = "s1";
    e.deviceId = "pos-1";
    e.deviceSeq = seq_;
    e.hlc = "1765000000000-" + std::string(5 - std::min<std::size_t>(5, std::to_string(seq_).size()), '0') + std::to_string(seq_) + "-pos-1";
    // Seconds come from the sequence, so seq 7 gives "12:00:07.000Z".
    e.occurredAt = "2026-12-12T12:00:" + std::string(seq_ < 10 ? "0" : "") + std::to_string(seq_ % 60) + ".000Z";
    e.userId = std::move(userId);
    e.type = type;
    e.payload = boost::json::parse(payload).as_object();
    return e;
  }

  // Applies an event that must be accepted. The check is changed in place, as a device keeps it.
  const Check& apply(const std::string& type, const std::string& payload = "{}") {
    offer(event(type, payload));
    return *check_;
  }

  // Offers an event that must be refused with this code and message, and leave the check as it was.
  void refuse(const std::string& type, const std::string& payload, const std::string& code, const std::string& message) {
    // The check is snapshotted as text so that any change made by a refused event shows up as a
    // text difference. The snapshot is empty when no check exists yet.
    const std::string before = check_ ? checkToText(*check_) : "";
    try {
      offer(event(type, payload));
      // Reaching this line means the event was not refused.
      ADD_FAILURE() << type << " was accepted, expected " << code;
    } catch (const DomainError& error) {
      EXPECT_EQ(error.code(), code) << type;
      EXPECT_EQ(std::string(error.what()), message) << type;
    }
    EXPECT_EQ(check_ ? checkToText(*check_) : "", before);
  }

  // Only valid after an event has been accepted, since check_ is empty before that.
  const Check& check() const { return *check_; }

  const Check& open(const std::string& timing = "POSTPAY", const std::string& extra = "") {
    return apply("CHECK_OPENED", openPayload(timing, extra));
  }
  const Check& addLines(const std::string& linesJson) { return apply("LINES_ADDED", R"({"lines":[)" + linesJson + "]}"); }
  // Starts a card payment, captures it with card details, and by default issues a fiscal receipt
  // for the same amount that lists only this payment, under the receipt id "r-" plus the payment
  // id.
  const Check& pay(const std::string& id, std::int64_t amount, bool withReceipt = true) {
    apply("PAYMENT_STARTED", R"({"paymentId":")" + id + R"(","paymentMethodId":"card","paymentType":"CARD","amountMinor":)" +
                                 std::to_string(amount) + "}");
    apply("PAYMENT_CAPTURED", R"({"paymentId":")" + id + R"(","card":{"brand":"VISA","maskedPan":"4543****1234"}})");
    if (withReceipt)
      apply("FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r-)" + id + R"(","fiscalDeviceId":"f1","receiptNo":"1","zNo":"2","totalMinor":)" +
                                         std::to_string(amount) + R"(,"paymentIds":[")" + id + R"("]})");
    return *check_;
  }

private:
  // The first event has no check to apply to, so it creates one from null. Every later event
  // changes the stored check in place.
  void offer(const events::Envelope& e) {
    if (check_) applyEventInPlace(*check_, e);
    else check_ = applyEvent(nullptr, e);
  }

  std::string checkId_;
  // Zero before the first event, so events are numbered from 1.
  std::int64_t seq_ = 0;
  std::optional<Check> check_;
};

} // namespace kuvel::domain::testing
