/*
 * Keeps the kiosk appearance as a loose JSON object. It has a fixed default, a rule that lays a
 * given object over that default and checks and normalises every field, and readers that take meal
 * cards, welcome texts, localized strings and a tint colour from it. The rule builds a new object
 * and never edits its input. The readers still check each field's type and fall back when it is
 * missing or wrong.
 */
#include "catalog/kiosk_appearance.h"

#include "base/turkish_text.h"
#include "catalog/settings.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>

namespace kuvel {
namespace json = boost::json;

const json::value& defaultKioskAppearance() {
  // Built once, on the first call, and shared by every later caller as a read-only reference.
  static const json::value appearance = json::object{
      {"logoUrl", nullptr},
      {"slides", json::array{}},
      {"slideSeconds", 8},
      {"accentColor", "#c2410c"},
      {"languages", json::array{"tr", "en", "ar", "de", "ru"}},
      {"payments", json::array{"CARD", "MEAL_CARD", "COUNTER"}},
      {"mealCards", nullptr},
      {"welcome", nullptr},
  };
  return appearance;
}

namespace setting_rules {

std::optional<json::value> kioskAppearance(const json::value& v) {
  const auto* given = v.if_object();
  if (!given) return std::nullopt;
  // Starting from a copy of the defaults means omitted keys keep their default values, and only
  // keys the default already has are copied over, so unknown keys are dropped.
  json::object a = defaultKioskAppearance().as_object();
  for (const auto& [key, value] : *given)
    if (a.contains(key)) a[key] = value;

  // Bounds are inclusive; every item must be a string, pass accept, and be unseen, so ["tr","tr"]
  // fails on the second insert.
  auto textList = [](const json::value& list, std::size_t low, std::size_t high, auto&& accept) {
    if (!list.is_array() || list.as_array().size() < low || list.as_array().size() > high) return false;
    std::set<std::string, std::less<>> seen;
    for (const auto& item : list.as_array())
      if (!item.is_string() || !accept(std::string_view(item.as_string())) || !seen.insert(std::string(item.as_string())).second)
        return false;
    return true;
  };
  auto among = [](std::initializer_list<std::string_view> allowed) {
    return [allowed](std::string_view t) { return std::find(allowed.begin(), allowed.end(), t) != allowed.end(); };
  };

  const auto& logo = a.at("logoUrl");
  if (!logo.is_null() && !(logo.is_string() && isAssetPath(logo.as_string()))) return std::nullopt;
  const auto& slides = a.at("slides");
  // An empty slide list is allowed; more than 12 is rejected.
  if (!slides.is_array() || slides.as_array().size() > 12) return std::nullopt;
  for (const auto& s : slides.as_array())
    if (!s.is_string() || !isAssetPath(s.as_string())) return std::nullopt;
  const auto& seconds = a.at("slideSeconds");
  if (!seconds.is_number()) return std::nullopt;
  double sec = seconds.to_number<double>();
  // The negated range test also rejects NaN; 7.5 fails the whole-number test, while 8.0 passes and
  // is stored as the integer 8.
  if (!(sec >= 3 && sec <= 60) || sec != static_cast<double>(static_cast<int>(sec))) return std::nullopt;
  a["slideSeconds"] = static_cast<int>(sec);

  if (!a.at("accentColor").is_string()) return std::nullopt;
  std::string color(a.at("accentColor").as_string());
  // Only ASCII capitals are lowered, so "#C2410C" is checked and stored as "#c2410c".
  std::transform(color.begin(), color.end(), color.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  if (color.size() != 7 || color[0] != '#' ||
      !std::all_of(color.begin() + 1, color.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  a["accentColor"] = color;

  // Items must be distinct and come from the allowed set, so at most each language appears once.
  if (!textList(a.at("languages"), 1, 5, among({"tr", "en", "ar", "de", "ru"}))) return std::nullopt;
  if (!textList(a.at("payments"), 1, 4, among({"CARD", "MEAL_CARD", "COUNTER", "CASH"}))) return std::nullopt;
  const auto& mealCards = a.at("mealCards");
  // Null keeps the device's full list (see kioskMealCards); an empty array is valid and offers no
  // meal cards.
  if (!mealCards.is_null() && !textList(mealCards, 0, 20, isMealCardCode)) return std::nullopt;

  const auto& welcome = a.at("welcome");
  if (!welcome.is_null()) {
    const auto* w = welcome.if_object();
    if (!w) return std::nullopt;
    const auto* title = w->if_contains("title");
    const auto* subtitle = w->if_contains("subtitle");
    if (!title || !title->is_string() || !subtitle || !subtitle->is_string()) return std::nullopt;
    auto t = trimmed(title->as_string());
    auto s = trimmed(subtitle->as_string());
    // The trimmed texts are what get stored; one of them may be empty but not both, and the limits
    // count characters, not bytes.
    if ((t.empty() && s.empty()) || characterCount(t) > 40 || characterCount(s) > 60) return std::nullopt;
    // Rebuilt from the two texts alone, so any other keys inside welcome are dropped.
    a["welcome"] = json::object{{"title", t}, {"subtitle", s}};
  }
  return a;
}

} // namespace setting_rules

std::vector<std::string> kioskMealCards(const json::value& appearance, std::span<const std::string> deviceProviders) {
  const json::value* listed = appearance.is_object() ? appearance.as_object().if_contains("mealCards") : nullptr;
  // A missing, null or non-array value offers every device provider unchanged.
  if (!listed || !listed->is_array()) return {deviceProviders.begin(), deviceProviders.end()};
  std::vector<std::string> offered;
  // Output follows device order, filtered by the list: device ["A","B"] with list ["B","X"] gives
  // ["B"].
  for (const auto& provider : deviceProviders)
    for (const auto& code : listed->as_array())
      if (code.is_string() && code.as_string() == provider) {
        offered.push_back(provider);
        break;
      }
  return offered;
}

KioskWelcome kioskWelcome(const json::value& appearance) {
  const json::value* welcome = appearance.is_object() ? appearance.as_object().if_contains("welcome") : nullptr;
  if (welcome && welcome->is_object()) {
    const auto* t = welcome->as_object().if_contains("title");
    const auto* s = welcome->as_object().if_contains("subtitle");
    // Both texts must be strings to be used; an empty string is still accepted.
    if (t && t->is_string() && s && s->is_string()) return {std::string(t->as_string()), std::string(s->as_string())};
  }
  return {"Hoş Geldiniz", "Sipariş Vermek İçin Dokununuz"};
}

std::string localizedText(const json::value& texts, std::string_view tag) {
  const auto* map = texts.if_object();
  if (!map || map->empty()) return {};
  auto textOf = [](const json::value& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); };
  if (const auto* exact = map->if_contains(tag)) return textOf(*exact);
  // "en-US" gives "en", matched against the first two characters of each key in the object's
  // order.
  auto language = tag.substr(0, std::min<std::size_t>(2, tag.size()));
  for (const auto& [key, value] : *map)
    if (std::string_view(key).substr(0, 2) == language) return textOf(value);
  if (const auto* turkish = map->if_contains("tr-TR")) return textOf(*turkish);
  // Cannot fail on an empty object, since that case already returned above.
  return textOf(map->begin()->value());
}

std::string tintColor(std::string_view color, double alpha) {
  auto channel = [&](std::size_t at) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0; };
    // Characters that are not hex digits count as 0, and a channel running past the end of a short
    // text is 0.
    return at + 1 < color.size() ? digit(color[at]) * 16 + digit(color[at + 1]) : 0;
  };
  char alphaText[32];
  // %g writes 0.1 as "0.1" rather than with six fixed decimals.
  std::snprintf(alphaText, sizeof alphaText, "%g", alpha);
  return "rgba(" + std::to_string(channel(1)) + ", " + std::to_string(channel(3)) + ", " + std::to_string(channel(5)) + ", " +
         alphaText + ")";
}

} // namespace kuvel
