/*
 * Every type here is a plain value, and the Check owns all of the rest, as its vectors of lines,
 * payments, receipts, adjustments, rounds and tickets or as optional members. Records refer to one
 * another only by string identifiers, never by pointers, so a copied check carries everything it
 * names. Every struct has defaulted equality and a Boost.Describe list of its members. Amounts are
 * whole minor currency units, rates are basis points and quantities are thousandths.
 */
#pragma once
// The guest check and every record inside it. A check is what applyEvent makes of its events, in
// store order, and nothing else changes it. Members are in wire order, described for JSON.
#include "base/enums.h"
#include "base/money.h"

#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::domain {

// One entry of the check: a product, or, with parentLineId set, a child line under another line.
// Voided lines stay in the list; status tells them apart, and the void fields say why and who.
struct CheckLine {
  std::string id;
  std::optional<std::string> parentLineId;
  LineType lineType = LineType::PRODUCT;
  std::optional<std::string> productId;
  std::optional<std::string> modifierGroupId;
  std::optional<std::string> modifierId;
  std::optional<ModifierAction> modifierAction;
  std::string name;
  std::string shortName;
  // Thousandths of a unit, so 1500 is one and a half. Under a parent of 2000, a child of 1000 is
  // one per parent unit, two in all.
  std::int64_t quantityMilli = 0; // per unit of the parent for a child line
  // Price of one whole unit in minor currency units, before any adjustment.
  std::int64_t unitPriceMinor = 0;
  std::string taxCategoryCode;
  // Basis points: 1800 is 18%.
  std::int64_t taxRateBp = 0;
  std::optional<std::string> kitchenRouteCode;
  std::optional<std::string> note;
  std::optional<std::int64_t> allocationWeightMinor;
  LineStatus status = LineStatus::ACTIVE;
  std::optional<std::string> roundId;
  std::optional<std::string> voidReasonCode;
  std::optional<std::string> voidedByUserId;
  std::optional<std::string> voidApprovedByUserId; // written only once the line is voided

  // Compares every member. An unset optional and one holding an empty string differ, so two lines
  // that print the same can be unequal.
  bool operator==(const CheckLine&) const = default;
};
// Must name every member, in declaration order. A member left out is skipped by anything that
// walks the description.
BOOST_DESCRIBE_STRUCT(CheckLine, (),
                      (id, parentLineId, lineType, productId, modifierGroupId, modifierId, modifierAction, name, shortName,
                       quantityMilli, unitPriceMinor, taxCategoryCode, taxRateBp, kitchenRouteCode, note,
                       allocationWeightMinor, status, roundId, voidReasonCode, voidedByUserId, voidApprovedByUserId))

struct CardDetails {
  std::optional<std::string> brand;
  std::optional<std::string> maskedPan;
  std::optional<std::string> authCode;
  std::optional<std::string> rrn;
  std::optional<std::string> acquirer;

  bool operator==(const CardDetails&) const = default;
};
BOOST_DESCRIBE_STRUCT(CardDetails, (), (brand, maskedPan, authCode, rrn, acquirer))

struct CheckPayment {
  std::string id;
  // Direction, not sign, tells a refund from a charge, since amountMinor is positive for both.
  PaymentDirection direction = PaymentDirection::CHARGE;
  std::string transactionId;
  std::optional<std::vector<std::string>> receiptLineIds; // null: pays the check as a whole; a refund: the lines it refunded
  std::optional<std::string> accountId;                  // written only for a charge to an account
  std::string paymentMethodId;
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t amountMinor = 0; // positive, refunds included
  std::optional<std::int64_t> tenderedMinor;
  PaymentStatus status = PaymentStatus::PENDING;
  std::string deviceId;
  std::optional<std::string> fiscalDeviceId;
  // Set on a refund to the id of the charge it gives back. Together with receiptLineIds, it says
  // which lines of which charge were refunded.
  std::optional<std::string> refundedPaymentId;
  std::optional<std::string> receiptId;
  std::optional<CardDetails> card;
  std::optional<std::string> failureReason;
  std::string startedAt;
  std::optional<std::string> completedAt;

  bool operator==(const CheckPayment&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckPayment, (),
                      (id, direction, transactionId, receiptLineIds, accountId, paymentMethodId, paymentType, amountMinor,
                       tenderedMinor, status, deviceId, fiscalDeviceId, refundedPaymentId, receiptId, card, failureReason,
                       startedAt, completedAt))

struct CheckReceipt {
  std::string id;
  std::string fiscalDeviceId;
  std::string receiptNo;
  std::string zNo;
  std::optional<std::string> ekuNo;
  std::optional<std::string> deviceSerial;
  std::int64_t totalMinor = 0;
  // Ids of the CheckPayment entries this receipt was issued for.
  std::vector<std::string> paymentIds;
  std::string issuedAt;
  std::optional<std::vector<std::string>> lineIds; // null: covers the whole check

  bool operator==(const CheckReceipt&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckReceipt, (),
                      (id, fiscalDeviceId, receiptNo, zNo, ekuNo, deviceSerial, totalMinor, paymentIds, issuedAt, lineIds))

struct CheckAdjustment {
  std::string id;
  AdjustmentType adjustmentType = AdjustmentType::DISCOUNT;
  std::int64_t amountMinor = 0; // positive; the type says which way it moves the total
  std::optional<std::string> lineId;
  std::string reasonCode;
  std::optional<std::string> campaignId;
  std::optional<std::string> appliedByUserId;
  std::optional<std::string> approvedByUserId;

  bool operator==(const CheckAdjustment&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckAdjustment, (),
                      (id, adjustmentType, amountMinor, lineId, reasonCode, campaignId, appliedByUserId, approvedByUserId))

struct CheckRound {
  std::string id;
  std::int64_t roundNo = 0;
  // Ids of CheckLine entries in this check.
  std::vector<std::string> lineIds;
  std::string sentAt;
  std::optional<std::string> sentByUserId;
  std::string deviceId;

  bool operator==(const CheckRound&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckRound, (), (id, roundNo, lineIds, sentAt, sentByUserId, deviceId))

struct KitchenTicket {
  std::string id;
  std::string stationId;
  std::string roundId;
  std::vector<std::string> lineIds;
  KitchenTicketStatus status = KitchenTicketStatus::NEW;
  std::string createdAt;
  std::optional<std::string> startedAt;
  std::optional<std::string> readyAt;

  bool operator==(const KitchenTicket&) const = default;
};
BOOST_DESCRIBE_STRUCT(KitchenTicket, (), (id, stationId, roundId, lineIds, status, createdAt, startedAt, readyAt))

struct CheckTotals {
  std::int64_t grossMinor = 0;
  std::int64_t adjustmentMinor = 0; // discounts and comps positive, surcharges and service charges negative
  std::int64_t totalMinor = 0;
  std::int64_t paidMinor = 0;
  std::int64_t refundedMinor = 0;
  std::int64_t dueMinor = 0; // negative when more was taken than is owed
  std::vector<TaxRow> taxes;

  bool operator==(const CheckTotals&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckTotals, (), (grossMinor, adjustmentMinor, totalMinor, paidMinor, refundedMinor, dueMinor, taxes))

struct ParkedSale {
  // Filled when park sets the check aside with an optional label. recall takes such a check back.
  std::optional<std::string> label;
  std::string at;
  std::optional<std::string> byUserId;

  bool operator==(const ParkedSale&) const = default;
};
BOOST_DESCRIBE_STRUCT(ParkedSale, (), (label, at, byUserId))

struct KitchenNote {
  std::string id;
  std::string text;
  std::string sentAt;
  std::optional<std::string> byUserId;

  bool operator==(const KitchenNote&) const = default;
};
BOOST_DESCRIBE_STRUCT(KitchenNote, (), (id, text, sentAt, byUserId))

struct ExternalOrder {
  std::string platform;
  std::string orderId;
  std::optional<std::string> shortCode;

  bool operator==(const ExternalOrder&) const = default;
};
BOOST_DESCRIBE_STRUCT(ExternalOrder, (), (platform, orderId, shortCode))

struct Loyalty {
  // Points earned and redeemed on this check. The session's pointValueMinor gives the money worth
  // of one point.
  std::int64_t earned = 0;
  std::int64_t redeemed = 0;

  bool operator==(const Loyalty&) const = default;
};
BOOST_DESCRIBE_STRUCT(Loyalty, (), (earned, redeemed))

struct IssuedVoucher {
  std::string voucherId;
  std::string code;
  // amountMinor and percentBp are both optional, so a reader has to check which one a voucher
  // carries.
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> percentBp;
  std::optional<std::string> validTo;

  bool operator==(const IssuedVoucher&) const = default;
};
BOOST_DESCRIBE_STRUCT(IssuedVoucher, (), (voucherId, code, amountMinor, percentBp, validTo))

struct RedeemedVoucher {
  std::string voucherId;
  std::string code;
  // Unlike an issued voucher, this always holds an amount and never a percentage.
  std::int64_t amountMinor = 0;

  bool operator==(const RedeemedVoucher&) const = default;
};
BOOST_DESCRIBE_STRUCT(RedeemedVoucher, (), (voucherId, code, amountMinor))

struct Courier {
  std::string courierId;
  std::string courierName;
  std::string assignedAt;
  std::optional<std::string> departedAt;
  std::optional<std::string> cashReturnedAt;
  std::optional<std::int64_t> cashReturnedMinor;

  bool operator==(const Courier&) const = default;
};
BOOST_DESCRIBE_STRUCT(Courier, (), (courierId, courierName, assignedAt, departedAt, cashReturnedAt, cashReturnedMinor))

struct Check {
  std::string id;
  std::string tenantId;
  std::string storeId;
  std::string originDeviceId;
  CheckStatus status = CheckStatus::OPEN;
  FulfillmentStatus fulfillmentStatus = FulfillmentStatus::NOT_SENT;
  std::string businessDate;
  // Number shown for the order. openCheck makes the check current only once this is known, from
  // the hub or from the session's local range (920 to 939 by default).
  std::int64_t displayNumber = 0;
  Channel channel = Channel::POS;
  ServiceType serviceType = ServiceType::DINE_IN;
  PaymentTiming paymentTiming = PaymentTiming::POSTPAY;
  std::string currencyCode;
  // Version of the catalogue the check was built with. openWaiting asks catalogFor for exactly
  // this version before falling back.
  std::int64_t catalogVersion = 0;
  std::optional<std::string> pickupName;
  // Set when the guest holds a table stand. markStandReturned refuses while this is empty or once
  // tableTentReturnedAt is set.
  std::optional<std::string> tableTent;
  std::optional<std::string> tableTentReturnedAt;
  std::optional<std::string> tableNote;
  std::optional<ParkedSale> parked;
  std::vector<KitchenNote> kitchenNotes;
  std::optional<std::string> openedByUserId;
  std::optional<std::string> tableId;
  // For a check rebuilt from a cash slip, the id of the check it came from. scan matches on it to
  // reuse a rebuild that is already current.
  std::optional<std::string> sourceCheckId;
  std::optional<ExternalOrder> externalOrder;
  // openWaiting sends an empty string in its payload when this is absent.
  std::optional<std::string> expiresAt;
  std::vector<CheckLine> lines; // voided ones included, in the order added
  std::vector<CheckRound> rounds;
  std::vector<KitchenTicket> tickets;
  std::vector<CheckPayment> payments;
  std::vector<CheckReceipt> receipts;
  std::vector<CheckAdjustment> adjustments;
  CheckTotals totals;
  std::string openedAt;
  std::optional<std::string> closedAt;
  std::optional<std::string> completedAt;
  std::int64_t eventCount = 0;
  std::string lastHlc;
  // Written only once an event has set them.
  std::optional<std::string> voidReasonCode;
  std::optional<std::string> voidedByUserId;
  std::optional<std::string> voidApprovedByUserId;
  std::optional<std::string> mergedIntoCheckId;
  std::optional<std::vector<std::string>> mergedFromCheckIds;
  std::optional<boost::json::object> customer; // the whole payload that attached it
  std::optional<std::string> pickupAt;
  std::optional<Loyalty> loyalty;
  std::optional<std::vector<IssuedVoucher>> vouchersIssued;
  std::optional<std::vector<RedeemedVoucher>> vouchersRedeemed;
  std::optional<Courier> courier;

  // Compares every member, nested records and totals included, so a single differing timestamp
  // makes two checks unequal.
  bool operator==(const Check&) const = default;
};
// A member added to Check needs an entry here too, in the same place in the list.
BOOST_DESCRIBE_STRUCT(Check, (),
                      (id, tenantId, storeId, originDeviceId, status, fulfillmentStatus, businessDate, displayNumber, channel,
                       serviceType, paymentTiming, currencyCode, catalogVersion, pickupName, tableTent, tableTentReturnedAt,
                       tableNote, parked, kitchenNotes, openedByUserId, tableId, sourceCheckId, externalOrder, expiresAt,
                       lines, rounds, tickets, payments, receipts, adjustments, totals, openedAt, closedAt, completedAt,
                       eventCount, lastHlc, voidReasonCode, voidedByUserId, voidApprovedByUserId, mergedIntoCheckId,
                       mergedFromCheckIds, customer, pickupAt, loyalty, vouchersIssued, vouchersRedeemed, courier))

// Lines with status ACTIVE, in list order.
std::vector<const CheckLine*> activeLines(const Check& check);
// Some payment is PENDING or UNKNOWN.
bool paymentInFlight(const Check& check);
// Whether one of these lines was already refunded from that charge.
bool alreadyRefunded(const Check& check, std::string_view chargeId, std::span<const std::string> lineIds);

} // namespace kuvel::domain
