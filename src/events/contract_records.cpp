// Every record of the event contract: the envelope, the records payloads embed, and the payload of
// each of the 36 event types in catalogue order.
#include "events/contract.h"
#include "events/contract_schema.h"

#include <map>

namespace kuvel::events::schema {
namespace {

// Shared option lists; oneOf copies a list into each field, and the copied views keep pointing at
// these literals.
const std::vector<std::string_view> kChannels{"KIOSK", "POS", "WAITER", "QR_TABLE", "DELIVERY_PLATFORM"};
const std::vector<std::string_view> kServiceTypes{"DINE_IN", "TAKEAWAY", "DELIVERY"};
const std::vector<std::string_view> kPaymentTypes{"CASH", "CARD", "MEAL_CARD", "MOBILE", "VOUCHER", "ON_ACCOUNT", "PLATFORM_PREPAID", "BANK_TRANSFER"};

// Unlike an id, the approver text allows 0 characters, and because it is optional it may be absent
// or null.
Field approver() { return text("approvedByUserId", 0, 64).optional(); }

// Fields marked orNull must be present on every line, as null when unused; leaving one out reports
// "required".
const Record kLine{{
    id("id"),
    id("parentLineId").orNull(),
    oneOf("lineType", {"PRODUCT", "COMBO", "COMBO_COMPONENT", "MODIFIER"}),
    id("productId").orNull(),
    id("modifierGroupId").orNull(),
    id("modifierId").orNull(),
    oneOf("modifierAction", {"CHOICE", "ADD", "REMOVE"}).orNull(),
    text("name", 1, 200),
    text("shortName", 1, 100),
    integer("quantityMilli", 0, 1'000'000),
    money("unitPriceMinor"),
    text("taxCategoryCode", 1, 50),
    integer("taxRateBp", 0, 10'000),
    text("kitchenRouteCode", 0, 50).orNull(),
    text("note", 0, 500).orNull(),
    money("allocationWeightMinor").orNull(),
}};

// All card fields are optional; maskedPan must mix digits with at least one "*" and be at most 25
// characters long.
const Record kCard{{
    text("brand", 0, 30).optional(),
    Field{"maskedPan", Kind::MaskedPan, 0, 25}.optional(),
    text("authCode", 0, 20).optional(),
    text("rrn", 0, 30).optional(),
    text("acquirer", 0, 50).optional(),
}};

const Record kAddress{{
    text("line", 0, 300),
    text("district", 0, 80).optional(),
    text("city", 0, 80).optional(),
    text("directions", 0, 300).optional(),
}};

// kind, a 10- or 11-digit taxNumber and a non-empty title are required; the other fields may be
// absent or null.
const Record kBilling{{
    oneOf("kind", {"INDIVIDUAL", "COMPANY"}),
    Field{"taxNumber", Kind::Digits, 10, 11},
    text("taxOffice", 0, 80).optional(),
    text("title", 1, 200),
    text("address", 0, 400).optional(),
    text("city", 0, 80).optional(),
    text("district", 0, 80).optional(),
    text("email", 0, 200).optional(),
    text("phone", 0, 20).optional(),
    oneOf("sendTo", {"EMAIL", "SMS"}).optional(),
    boolean("eInvoiceRegistered").optional(),
    text("eInvoiceAlias", 0, 200).optional(),
}};

// An external order needs a platform and an order id of at least one character each.
const Record kExternalOrder{{text("platform", 1, 40), text("orderId", 1, 100), text("shortCode", 0, 40).optional()}};

// A ticket needs at least one line id; ROUND_SENT holds these records by address through record().
const Record kTicket{{id("ticketId"), id("stationId"), idList("lineIds", 1)}};

// The second member marks the record as empty: any member of such a payload is a problem, even a
// null one.
const Record kEmpty{{}, true};

// type and payload are not fields here; validateEvent passes them as kept names and checks them
// separately. Sequences start at 1, storeSeq may be absent or null, and schemaVersion must be
// exactly 1.
const Record kEnvelope{{
    id("id"),
    id("checkId"),
    id("tenantId"),
    id("storeId"),
    id("deviceId"),
    integer("deviceSeq", 1),
    integer("storeSeq", 1).optional(),
    text("hlc", 1, 100),
    dateTime("occurredAt"),
    id("userId").optional(),
    Field{"schemaVersion", Kind::Exact, 1, 1},
}};

// The payload shared by the three kitchen ticket events.
Field ticketOnly() { return id("ticketId"); }

// Keyed by type name, and payload() looks types up here, so a type absent from this map is
// rejected as unknown. Embedded records are held by address, and the namespace-scope records above
// keep those addresses valid. LOYALTY_POINTS campaignIds is optionalNotNull, so it may be left out
// but not sent as null. The single fields of TABLE_NOTE_SET and CHECK_PARKED must be present yet
// may be null.
const std::map<std::string_view, Record> kPayloads{
    {"CHECK_OPENED",
     {{
         date("businessDate"),
         integer("displayNumber", 0, 99'999),
         oneOf("channel", kChannels),
         oneOf("serviceType", kServiceTypes),
         oneOf("paymentTiming", {"PREPAY", "POSTPAY"}),
         text("currencyCode", 3, 3),
         integer("catalogVersion", 0),
         text("pickupName", 0, 30).optional(),
         id("openedByUserId").optional(),
         id("tableId").optional(),
         trimmedText("tableTent", 1, 8).optional(),
         id("sourceCheckId").optional(),
         record("externalOrder", kExternalOrder).optional(),
     }}},
    {"LINES_ADDED", {{listOf("lines", record("entry", kLine), 1, 500)}}},
    {"LINE_VOIDED", {{id("lineId"), text("reasonCode", 1, 50), approver()}}},
    {"LINE_SPLIT", {{id("lineId"), integer("quantityMilli", 1), id("newLineId"), Field{"newChildIds", Kind::IdMap}}}},
    {"ADJUSTMENT_APPLIED",
     {{
         id("adjustmentId"),
         oneOf("adjustmentType", {"DISCOUNT", "COMP", "SURCHARGE", "SERVICE_CHARGE"}),
         positiveMoney("amountMinor"),
         id("lineId").optional(),
         text("reasonCode", 1, 50),
         id("campaignId").optional(),
         approver(),
     }}},
    {"CASH_PAYMENT_REQUESTED", {{dateTime("expiresAt")}}},
    {"PAYMENT_STARTED",
     {{
         id("paymentId"),
         id("paymentMethodId"),
         oneOf("paymentType", kPaymentTypes),
         positiveMoney("amountMinor"),
         id("fiscalDeviceId").optional(),
         money("tenderedMinor").optional(),
         id("transactionId").optional(),
         idList("lineIds", 0, 500).optional(),
         id("accountId").optional(),
     }}},
    {"PAYMENT_CAPTURED", {{id("paymentId"), record("card", kCard).optional()}}},
    {"PAYMENT_FAILED", {{id("paymentId"), text("reason", 0, 200)}}},
    {"PAYMENT_MARKED_UNKNOWN", {{id("paymentId")}}},
    {"FISCAL_RECEIPT_ISSUED",
     {{
         id("receiptId"),
         id("fiscalDeviceId"),
         text("receiptNo", 0, 30),
         text("zNo", 0, 30),
         text("ekuNo", 0, 30).optional(),
         text("deviceSerial", 0, 40).optional(),
         money("totalMinor"),
         idList("paymentIds", 1),
         idList("lineIds", 0, 500).optional(),
     }}},
    {"ROUND_SENT", {{id("roundId"), integer("roundNo", 1), idList("lineIds", 1), listOf("tickets", record("entry", kTicket))}}},
    {"KITCHEN_TICKET_STARTED", {{ticketOnly()}}},
    {"KITCHEN_TICKET_READY", {{ticketOnly()}}},
    {"KITCHEN_TICKET_RECALLED", {{ticketOnly()}}},
    {"FULFILLMENT_COMPLETED", {{boolean("auto")}}},
    {"REFUND_ISSUED",
     {{
         id("paymentId"),
         id("refundedPaymentId"),
         positiveMoney("amountMinor"),
         id("receiptId").optional(),
         approver(),
         oneOf("paymentType", kPaymentTypes).optional(),
         id("paymentMethodId").optional(),
         idList("lineIds", 1, 500).optional(),
     }}},
    {"CHECK_CLOSED", kEmpty},
    {"CHECK_VOIDED", {{text("reasonCode", 1, 50), approver()}}},
    {"CHECK_EXPIRED", kEmpty},
    {"TABLE_CHANGED", {{id("tableId").orNull(), id("fromTableId").orNull()}}},
    {"PICKUP_TIME_SET", {{text("pickupAt", 0, 40).orNull()}}},
    {"CHECK_MERGED_IN",
     {{id("sourceCheckId"), integer("sourceDisplayNumber", 0), listOf("lines", record("entry", kLine), 1, 500), idList("sentLineIds", 0, 500)}}},
    {"CHECK_MERGED_OUT", {{id("targetCheckId")}}},
    {"COURIER_ASSIGNED", {{text("courierId", 1, 64), text("courierName", 1, 80)}}},
    {"COURIER_DEPARTED", kEmpty},
    {"TABLE_TENT_RETURNED", kEmpty},
    {"TABLE_NOTE_SET", {{trimmedText("note", 1, 200).orNull()}}},
    {"KITCHEN_NOTE_SENT", {{id("noteId"), trimmedText("text", 1, 200)}}},
    {"CHECK_PARKED", {{trimmedText("label", 1, 60).orNull()}}},
    {"CHECK_UNPARKED", kEmpty},
    {"VOUCHER_ISSUED",
     {{
         id("voucherId"),
         text("code", 4, 32),
         integer("amountMinor", 1, 100'000'000).optional(),
         integer("percentBp", 1, 10'000).optional(),
         integer("minSpendMinor", 0, 100'000'000).optional(),
         text("validTo", 0, 40).optional(),
         id("campaignId").optional(),
     }}},
    {"VOUCHER_REDEEMED", {{id("voucherId"), text("code", 4, 32), integer("amountMinor", 0, 100'000'000)}}},
    {"LOYALTY_POINTS",
     {{id("customerId"), oneOf("kind", {"EARN", "REDEEM"}), integer("points", 1, 100'000'000), idList("campaignIds", 0, 50).optionalNotNull()}}},
    {"COURIER_CASH_RETURNED", {{integer("amountMinor", 0)}}},
    {"CUSTOMER_ATTACHED",
     {{
         id("customerId"),
         text("name", 1, 120),
         text("phone", 0, 20).optional(),
         record("address", kAddress).optional(),
         record("billing", kBilling).optional(),
         id("accountId").optional(),
     }}},
};

} // namespace

// The envelope record shared by every event type.
const Record& envelope() { return kEnvelope; }

// Returns null for a name outside the map, which validateEvent and validatePayload report as a
// type problem.
const Record* payload(std::string_view type) {
  auto it = kPayloads.find(type);
  return it == kPayloads.end() ? nullptr : &it->second;
}

} // namespace kuvel::events::schema
