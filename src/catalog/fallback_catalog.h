#pragma once
// The built-in catalogue a device sells from until its first package arrives, and that the kiosk's
// stand-alone runtime uses: a small burger restaurant with fixed identifiers, so checks, tickets and
// tests made on it mean the same on every device.
#include "catalog/catalog.h"

#include <memory>
#include <string>
#include <string_view>

namespace kuvel::fallback {

inline constexpr std::string_view brandId = "0192f5a0-0000-7000-8000-0000000000b0";
inline constexpr std::string_view storeId = "0192f5a0-0000-7000-8000-000000000001";

inline constexpr std::string_view grillStationId = "0192f5a0-0000-7000-8000-0000000000a1";
inline constexpr std::string_view fryStationId = "0192f5a0-0000-7000-8000-0000000000a2";
inline constexpr std::string_view barStationId = "0192f5a0-0000-7000-8000-0000000000a3";
inline constexpr std::string_view expoStationId = "0192f5a0-0000-7000-8000-0000000000a4";

// Payment methods and fiscal devices of the counter and waiter runtimes.
inline constexpr std::string_view cardPaymentMethodId = "0192f5a0-0000-7000-8000-0000000000c1";
inline constexpr std::string_view mealCardPaymentMethodId = "0192f5a0-0000-7000-8000-0000000000c2";
inline constexpr std::string_view cashPaymentMethodId = "0192f5a0-0000-7000-8000-0000000000c3";
inline constexpr std::string_view bankTransferPaymentMethodId = "0192f5a0-0000-7000-8000-0000000000c4";
inline constexpr std::string_view onAccountPaymentMethodId = "0192f5a0-0000-7000-8000-0000000000c5";
inline constexpr std::string_view kioskFiscalDeviceId = "0192f5a0-0000-7000-8000-0000000000d1";
inline constexpr std::string_view counterFiscalDeviceId = "0192f5a0-0000-7000-8000-0000000000d2";

inline constexpr std::string_view priceListId = "pl-brand";

// Products the runtimes name: the stand-alone kiosk treats the apple pie as sold out.
inline constexpr std::string_view bigMenuId = "0192f5a0-0000-7000-8000-000000000101";
inline constexpr std::string_view cheeseburgerId = "0192f5a0-0000-7000-8000-000000000104";
inline constexpr std::string_view ayranId = "0192f5a0-0000-7000-8000-000000000110";
inline constexpr std::string_view applePieId = "0192f5a0-0000-7000-8000-000000000113";
inline constexpr std::string_view souffleId = "0192f5a0-0000-7000-8000-000000000114";

} // namespace kuvel::fallback

namespace kuvel {

// The catalogue, indexed, for the store the device belongs to (the fixed store when it has none).
std::shared_ptr<const Catalog> fallbackCatalog(std::string storeId);

} // namespace kuvel
