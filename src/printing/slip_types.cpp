/*
 * Gives slip types and enum values their Turkish display labels. The *LabelOf functions take a
 * wire string, parse it into the enum through labelOf, and fall back to the string unchanged when
 * parsing fails.
 */
#include "printing/slip_types.h"

namespace kuvel::printing {
namespace {

template <class E, class Label>
std::string labelOf(std::string_view wire, Label label) {
  // parseEnum returns nothing for an unrecognised wire value, and then the wire text itself
  // becomes the label.
  const auto value = parseEnum<E>(wire);
  return value ? std::string(label(*value)) : std::string(wire);
}

} // namespace

std::string_view slipTypeName(SlipType type) {
  switch (type) {
  case SlipType::ORDER_SLIP: return "Adisyon / sipariş fişi";
  case SlipType::KITCHEN_TICKET: return "Mutfak fişi";
  case SlipType::CASH_QR_SLIP: return "Kasada öde QR fişi";
  case SlipType::SHIFT_REPORT: return "Vardiya raporu";
  case SlipType::DAY_END_REPORT: return "Gün sonu raporu";
  case SlipType::VOUCHER_SLIP: return "Hediye çeki";
  case SlipType::ACCOUNT_COLLECTION: return "Cari tahsilat makbuzu";
  }
  // The empty view is reached only by a value outside the enum.
  return {};
}

std::string_view serviceSlipLabel(ServiceType type) {
  switch (type) {
  case ServiceType::TAKEAWAY: return "PAKET";
  case ServiceType::DINE_IN: return "RESTORANDA";
  case ServiceType::DELIVERY: return "PAKET SERVİS";
  }
  return {};
}

std::string_view channelLabel(Channel channel) {
  switch (channel) {
  case Channel::KIOSK: return "Kiosk";
  case Channel::POS: return "Kasa";
  case Channel::WAITER: return "Garson";
  case Channel::QR_TABLE: return "Masa QR";
  case Channel::DELIVERY_PLATFORM: return "Paket servis";
  }
  return {};
}

std::string channelLabelOf(std::string_view channel) { return labelOf<Channel>(channel, channelLabel); }
std::string serviceReportLabelOf(std::string_view serviceType) { return labelOf<ServiceType>(serviceType, serviceTypeLabel); }
std::string paymentLabelOf(std::string_view paymentType) { return labelOf<PaymentType>(paymentType, paymentTypeLabel); }

std::string zStatusLabelOf(std::string_view status) {
  if (status == "MATCHED") return "Tutuyor";
  if (status == "MISMATCH") return "FARK VAR";
  if (status == "NO_DATA") return "ÖKC toplam vermedi";
  // Statuses other than these three are printed as they arrive.
  return std::string(status);
}

} // namespace kuvel::printing
