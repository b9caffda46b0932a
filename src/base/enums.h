#pragma once
// The enumerations of the domain. Enumerator names are the wire names; the order is the order of
// the values where a format uses positions (the service type's position is its QR wire code).
#include <boost/describe/enum.hpp>
#include <boost/describe/enum_from_string.hpp>
#include <boost/describe/enum_to_string.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuvel {

enum class Channel { KIOSK, POS, WAITER, QR_TABLE, DELIVERY_PLATFORM };
BOOST_DESCRIBE_ENUM(Channel, KIOSK, POS, WAITER, QR_TABLE, DELIVERY_PLATFORM)

enum class ServiceType { DINE_IN, TAKEAWAY, DELIVERY };
BOOST_DESCRIBE_ENUM(ServiceType, DINE_IN, TAKEAWAY, DELIVERY)

enum class DeviceMode { NORMAL, CLOUD_DIRECT, HUB_ONLY, STANDALONE };
BOOST_DESCRIBE_ENUM(DeviceMode, NORMAL, CLOUD_DIRECT, HUB_ONLY, STANDALONE)

enum class PaymentType { CASH, CARD, MEAL_CARD, MOBILE, VOUCHER, ON_ACCOUNT, PLATFORM_PREPAID, BANK_TRANSFER };
BOOST_DESCRIBE_ENUM(PaymentType, CASH, CARD, MEAL_CARD, MOBILE, VOUCHER, ON_ACCOUNT, PLATFORM_PREPAID, BANK_TRANSFER)

enum class PaymentTiming { PREPAY, POSTPAY };
BOOST_DESCRIBE_ENUM(PaymentTiming, PREPAY, POSTPAY)

enum class CheckStatus { OPEN, AWAITING_CASH_PAYMENT, PAID, CLOSED, VOIDED, EXPIRED };
BOOST_DESCRIBE_ENUM(CheckStatus, OPEN, AWAITING_CASH_PAYMENT, PAID, CLOSED, VOIDED, EXPIRED)

enum class FulfillmentStatus { NOT_SENT, SENT, IN_PROGRESS, READY, COMPLETED };
BOOST_DESCRIBE_ENUM(FulfillmentStatus, NOT_SENT, SENT, IN_PROGRESS, READY, COMPLETED)

enum class LineType { PRODUCT, COMBO, COMBO_COMPONENT, MODIFIER };
BOOST_DESCRIBE_ENUM(LineType, PRODUCT, COMBO, COMBO_COMPONENT, MODIFIER)

enum class LineStatus { ACTIVE, VOIDED };
BOOST_DESCRIBE_ENUM(LineStatus, ACTIVE, VOIDED)

enum class ModifierAction { CHOICE, ADD, REMOVE };
BOOST_DESCRIBE_ENUM(ModifierAction, CHOICE, ADD, REMOVE)

// The first two lower a check's total, the last two raise it.
enum class AdjustmentType { DISCOUNT, COMP, SURCHARGE, SERVICE_CHARGE };
BOOST_DESCRIBE_ENUM(AdjustmentType, DISCOUNT, COMP, SURCHARGE, SERVICE_CHARGE)

enum class PaymentDirection { CHARGE, REFUND };
BOOST_DESCRIBE_ENUM(PaymentDirection, CHARGE, REFUND)

enum class PaymentStatus { PENDING, CAPTURED, FAILED, UNKNOWN };
BOOST_DESCRIBE_ENUM(PaymentStatus, PENDING, CAPTURED, FAILED, UNKNOWN)

enum class KitchenTicketStatus { NEW, IN_PROGRESS, READY, VOIDED };
BOOST_DESCRIBE_ENUM(KitchenTicketStatus, NEW, IN_PROGRESS, READY, VOIDED)

enum class TaxRoundingMode { PER_RATE_TOTAL, PER_LINE };
BOOST_DESCRIBE_ENUM(TaxRoundingMode, PER_RATE_TOTAL, PER_LINE)

enum class LoyaltyKind { EARN, REDEEM };
BOOST_DESCRIBE_ENUM(LoyaltyKind, EARN, REDEEM)

// Wire name of a described enumerator, empty for a value outside the enumeration.
template <class E> std::string_view enumName(E value) {
  const char* name = boost::describe::enum_to_string(value, nullptr);
  return name ? std::string_view(name) : std::string_view();
}

template <class E> std::optional<E> parseEnum(std::string_view text) {
  E value{};
  if (!boost::describe::enum_from_string(std::string(text).c_str(), value)) return std::nullopt;
  return value;
}

// Turkish display labels shared by every screen.
std::string_view serviceTypeLabel(ServiceType type);
std::string_view paymentTypeLabel(PaymentType type);
// Display name of a delivery platform code; an unknown code is shown unchanged.
std::string platformLabel(std::string_view code);

} // namespace kuvel
