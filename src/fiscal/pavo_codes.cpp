/*
 * Maps the app's payment types, meal-card providers, delivery platforms and tax rates to the
 * numbers and names the Pavo terminal uses, and names its sale statuses. It also converts between
 * minor units and the terminal's lira values, and tidies terminal messages. Every function is a
 * stateless lookup or conversion. The only shared data is the meal-card table, which both the
 * provider list and the mediator lookup read, so that table's order is the order the providers are
 * listed in.
 */
#include "fiscal/pavo_codes.h"

#include "domain/tsm_result.h"

#include <array>
#include <utility>

namespace kuvel::fiscal {
namespace {

// Feeds both pavoMealCardProviders and pavoMediator, so a provider added here is listed and
// payable at once. Provider names must match exactly, case included: "multinet" finds no mediator.
constexpr std::array<std::pair<std::string_view, int>, 7> kMealCards{
    {{"MULTINET", 4}, {"METROPOL", 13}, {"PLUXEE", 26}, {"EDENRED", 30}, {"TOKENFLEX", 39}, {"SETCARD", 41}, {"IWALLET", 42}}};

// Tests the six ASCII white-space characters directly, so bytes of UTF-8 letters such as 'ı' (all
// at or above 0x80) never count as space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

bool isBusyCode(std::int64_t code) { return code == 20 || code == 90 || code == 130; }

bool failsAsLostConnection(std::int64_t code) { return isBusyCode(code) || code == pavo_error::kFault; }

const std::vector<std::string>& pavoMealCardProviders() {
  static const std::vector<std::string> providers = [] {
    std::vector<std::string> names;
    for (const auto& [name, mediator] : kMealCards) names.emplace_back(name);
    return names;
  }();
  return providers;
}

std::optional<int> pavoMediator(PaymentType type, std::optional<std::string_view> provider) {
  switch (type) {
  case PaymentType::CASH: return 1;
  case PaymentType::CARD: return 2;
  case PaymentType::BANK_TRANSFER: return 28;
  case PaymentType::ON_ACCOUNT: return 29;
  case PaymentType::MEAL_CARD:
    for (const auto& [name, mediator] : kMealCards)
      if (provider && *provider == name) return mediator;
    return std::nullopt;
  default: return std::nullopt;
  }
}

int pavoPlatformBrand(std::string_view platform) {
  static constexpr std::array<std::pair<std::string_view, int>, 4> brands{{{"YEMEKSEPETI", 200}, {"GETIR", 201}, {"TRENDYOL", 202}, {"MIGROS", 203}}};
  for (const auto& [name, brand] : brands)
    if (platform == name) return brand;
  return 204;
}

std::vector<domain::FiscalDepartment> pavoDepartments() {
  std::vector<domain::FiscalDepartment> departments;
  std::int64_t number = 0;
  // Numbers follow this order, so department 1 is 20 %. Names divide basis points by 100: 2000
  // gives "KDV %20", 100 gives "KDV %1". These rates must stay in step with pavoTaxGroup.
  for (const std::int64_t rateBp : {2000, 1000, 100})
    departments.push_back({++number, "*", rateBp, "KDV %" + std::to_string(rateBp / 100)});
  return departments;
}

std::optional<std::string> pavoTaxGroup(std::int64_t taxRateBp) {
  switch (taxRateBp) {
  case 2000: return "KDV20";
  case 1000: return "KDV10";
  case 100: return "KDV1";
  default: return std::nullopt;
  }
}

std::string pavoStatusName(std::int64_t statusId) {
  switch (statusId) {
  case 1: return "Başladı";
  case 2: return "Ödeme bekliyor";
  case 3: return "Ödendi";
  case 4: return "Belge bekliyor";
  case 5: return "Belge kesildi";
  case 6: return "Tamamlandı";
  case 7: return "Bırakıldı";
  case 8: return "Belge oluşturulamadı";
  case 9: return "İptal edildi";
  case 10: return "İade edildi";
  case 11: return "Ödeme başarısız";
  case 23: return "Yarıda kaldı";
  default: return "durum " + std::to_string(statusId);
  }
}

boost::json::value pavoLira(std::int64_t minor) {
  // 1500 goes out as the integer 15 and 1575 as the double 15.75. Because % keeps the sign, -1500
  // also takes the integer path and gives -15.
  if (minor % 100 == 0) return minor / 100;
  return static_cast<double>(minor) / 100.0; // the nearest double to the exact decimal
}

std::int64_t pavoMinor(const boost::json::value* lira) {
  if (!lira) return 0;
  return domain::liraToMinor(*lira).value_or(0);
}

std::string collapseSpaces(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const char c : text) {
    if (isSpace(c)) {
      // A gap is only noted once something has been written, which drops leading white space.
      // Trailing white space notes a gap that nothing follows, so it is never emitted: "  a \t b "
      // gives "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

} // namespace kuvel::fiscal
