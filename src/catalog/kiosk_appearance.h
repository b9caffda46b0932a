#pragma once
// The kiosk's look (logo, welcome images, brand colour, languages, payment ways) and the small
// helpers that read it.
#include <boost/json/value.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

const boost::json::value& defaultKioskAppearance();

struct KioskWelcome {
  std::string title;
  std::string subtitle;
};

// The meal-card firms the kiosk offers: all the device supports when `mealCards` is null, else
// those of them listed.
std::vector<std::string> kioskMealCards(const boost::json::value& appearance, std::span<const std::string> deviceProviders);

// The appearance's welcome texts, else "Hoş Geldiniz" / "Sipariş Vermek İçin Dokununuz".
KioskWelcome kioskWelcome(const boost::json::value& appearance);

// The text for the exact tag, else the first with the same language, else "tr-TR", else the
// first text, else empty.
std::string localizedText(const boost::json::value& texts, std::string_view tag);

// "#c2410c" with alpha 0.1 gives "rgba(194, 65, 12, 0.1)".
std::string tintColor(std::string_view color, double alpha = 0.1);

} // namespace kuvel
