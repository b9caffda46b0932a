/*
 * Maps each known device type code to its display label through one fixed table, which both the
 * label lookup and the support check read.
 */
#include "runtime/device_types.h"

#include <array>
#include <utility>

namespace kuvel::runtime {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLabels{{
    {"POS", "Kasa"},
    {"KIOSK", "Kiosk"},
    {"WAITER_HANDHELD", "Garson terminali"},
    {"KDS", "Mutfak ekranı"},
    {"ORDER_STATUS_BOARD", "Sipariş durum ekranı"},
}};

} // namespace

std::string deviceTypeLabel(std::string_view type) {
  for (const auto& [known, label] : kLabels) {
    if (known == type) return std::string(label);
  }
  // An unknown type is returned unchanged as its own label.
  return std::string(type);
}

bool isSupportedDeviceType(std::string_view type) {
  for (const auto& entry : kLabels) {
    if (entry.first == type) return true;
  }
  return false;
}

} // namespace kuvel::runtime
