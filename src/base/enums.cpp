/*
 * Gives Turkish display labels for service and payment types, and display names for delivery
 * platform codes.
 */
#include "base/enums.h"

namespace kuvel {

std::string_view serviceTypeLabel(ServiceType type) {
  switch (type) {
  case ServiceType::DINE_IN: return "Restoranda";
  case ServiceType::TAKEAWAY: return "Paket";
  case ServiceType::DELIVERY: return "Paket servis";
  }
  // This is reached only for a value outside the enumeration, which gets an empty label.
  return {};
}

std::string_view paymentTypeLabel(PaymentType type) {
  switch (type) {
  case PaymentType::CASH: return "Nakit";
  case PaymentType::CARD: return "Kart";
  case PaymentType::MEAL_CARD: return "Yemek kartı";
  case PaymentType::MOBILE: return "Mobil";
  case PaymentType::VOUCHER: return "Çek";
  case PaymentType::ON_ACCOUNT: return "Cari";
  case PaymentType::PLATFORM_PREPAID: return "Platformda ödendi";
  case PaymentType::BANK_TRANSFER: return "EFT/Havale";
  }
  return {};
}

std::string platformLabel(std::string_view code) {
  if (code == "TRENDYOL_YEMEK") return "Trendyol Yemek";
  if (code == "GETIR") return "Getir Yemek";
  if (code == "YEMEKSEPETI") return "Yemeksepeti";
  if (code == "MOCK") return "Demo platform";
  // Any other code, including an empty one, is shown exactly as given.
  return std::string(code);
}

} // namespace kuvel
