#pragma once
// The kinds of slip a template prints, their names in the slip designer, and the labels data
// records carry in place of wire values.
#include "base/enums.h"

#include <boost/describe/enum.hpp>

#include <array>
#include <string>
#include <string_view>

namespace kuvel::printing {

enum class SlipType { ORDER_SLIP, KITCHEN_TICKET, CASH_QR_SLIP, SHIFT_REPORT, DAY_END_REPORT, VOUCHER_SLIP, ACCOUNT_COLLECTION };
BOOST_DESCRIBE_ENUM(SlipType, ORDER_SLIP, KITCHEN_TICKET, CASH_QR_SLIP, SHIFT_REPORT, DAY_END_REPORT, VOUCHER_SLIP, ACCOUNT_COLLECTION)

inline constexpr std::array<SlipType, 7> slipTypes{SlipType::ORDER_SLIP,     SlipType::KITCHEN_TICKET, SlipType::CASH_QR_SLIP,
                                                   SlipType::SHIFT_REPORT,   SlipType::DAY_END_REPORT, SlipType::VOUCHER_SLIP,
                                                   SlipType::ACCOUNT_COLLECTION};

// "Adisyon / sipariş fişi", "Mutfak fişi", ...
std::string_view slipTypeName(SlipType type);

// The upper-case service label slips print ("PAKET"); reports use serviceTypeLabel.
std::string_view serviceSlipLabel(ServiceType type);
std::string_view channelLabel(Channel channel);

// Labels of wire values as they come in reports; a value without a label is printed as it is.
std::string channelLabelOf(std::string_view channel);
std::string serviceReportLabelOf(std::string_view serviceType);
std::string paymentLabelOf(std::string_view paymentType);
std::string zStatusLabelOf(std::string_view status); // MATCHED "Tutuyor", MISMATCH, NO_DATA

} // namespace kuvel::printing
