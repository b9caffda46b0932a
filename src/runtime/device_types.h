#pragma once
// The device types a pairing can name, and the label each is shown with.
#include <string>
#include <string_view>

namespace kuvel::runtime {

// "Kasa", "Kiosk", "Garson terminali", "Mutfak ekranı", "Sipariş durum ekranı"; any other type is
// shown as it is.
std::string deviceTypeLabel(std::string_view type);

// One of POS, KIOSK, WAITER_HANDHELD, KDS, ORDER_STATUS_BOARD.
bool isSupportedDeviceType(std::string_view type);

} // namespace kuvel::runtime
