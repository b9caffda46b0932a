/*
 * Builds the KioskMenu record from a catalogue already translated for the guest. One
 * PriceResolver, fixed to the KIOSK channel, the guest's service type and the current time, prices
 * every product and every option. The optional availability function decides whether each product
 * and each linked option can be ordered. The store's tag settings are read once from the
 * catalogue's "catalog.tags" setting, and shownTag uses them to pick each product's tag.
 * Categories are filtered first by channel visibility and then by the context's hidden set, so a
 * category hidden in either place never reaches the screen.
 */
#include "api/kiosk_menu.h"

#include "base/turkish_text.h"
#include "catalog/menus.h"
#include "catalog/notes.h"
#include "catalog/settings.h"

namespace json = boost::json;

namespace kuvel::api {
namespace {

// Colour given to a tag that the settings do not describe, or describe without a colour.
constexpr std::string_view kPlainTagColor = "#64748b";

struct TagSetting {
  std::string color;
  bool onKiosk = true;
};

// The store's tag settings by their name in lower case.
std::map<std::string, TagSetting, std::less<>> tagSettings(const Catalog& catalog) {
  std::map<std::string, TagSetting, std::less<>> tags;
  const auto value = settingValue(&catalog.settings, "catalog.tags");
  if (!value.is_array()) return tags;
  for (const auto& entry : value.as_array()) {
    const auto* tag = entry.if_object();
    const auto* name = tag ? tag->if_contains("name") : nullptr;
    if (!name || !name->is_string()) continue;
    // An entry lacking a string "color" or a bool "onKiosk" keeps these defaults: plain colour,
    // shown on the kiosk. Keys are lowered with turkishLower. emplace keeps the first entry, so a
    // later entry whose lowered name matches an earlier one is ignored.
    TagSetting setting{std::string(kPlainTagColor), true};
    if (const auto* color = tag->if_contains("color"); color && color->is_string()) setting.color = color->as_string();
    if (const auto* onKiosk = tag->if_contains("onKiosk"); onKiosk && onKiosk->is_bool()) setting.onKiosk = onKiosk->as_bool();
    tags.emplace(turkishLower(name->as_string()), std::move(setting));
  }
  return tags;
}

// The first of the product's tags the store has not described, or has described for the kiosk.
Nullable<MenuTag> shownTag(const Product& product, const std::map<std::string, TagSetting, std::less<>>& settings) {
  // Tags are tried in the product's own order, and one hidden from the kiosk is skipped. For tags
  // ["Yeni", "Acılı"] where "yeni" has onKiosk false, "Acılı" is shown, in the plain colour if the
  // settings do not describe it.
  for (const auto& name : product.tags) {
    const auto found = settings.find(turkishLower(name));
    if (found == settings.end()) return MenuTag{name, std::string(kPlainTagColor)};
    if (found->second.onKiosk) return MenuTag{name, found->second.color};
  }
  return std::nullopt;
}

} // namespace

KioskMenu kioskMenu(const Catalog& shown, const KioskMenuContext& context) {
  // The catalogue's store id wins, and the context's is used only when the catalogue's is empty.
  const PriceResolver price(shown.priceLayers, PriceContext{shown.brandId, shown.storeId.empty() ? context.storeId : shown.storeId, {},
                                                             Channel::KIOSK, context.serviceType, context.now});
  // With no availability function every id counts as orderable; otherwise isOrderable decides
  // using that function.
  const auto orderable = [&](std::string_view id) { return !context.isAvailable || isOrderable(shown, id, context.isAvailable); };

  KioskMenu menu{shown.version, context.language, context.serviceType, context.hubUrl, {}, {}, {}};
  for (auto& category : visibleCategories(shown, Channel::KIOSK, context.now)) {
    if (context.hiddenCategories.contains(category.id)) continue;
    MenuCategory listed{std::move(category.id), std::move(category.name), {}};
    // Ids the catalogue has no product for are dropped, so a category may end up with an empty
    // product list and is still listed.
    for (auto& id : category.productIds)
      if (shown.product(id)) listed.productIds.push_back(std::move(id));
    menu.categories.push_back(std::move(listed));
  }

  const auto tags = tagSettings(shown);
  const auto noteGroups = readNoteGroups(settingValue(&shown.settings, "catalog.note_groups"));
  const auto categoriesOf = categoriesIndex(shown.categories);
  for (const auto& [id, product] : shown.products) {
    // The tag starts empty; price() yields null when no price is in force for the product.
    MenuProduct view{product.id, product.name, product.description, product.imageUrl, price(ItemType::PRODUCT, id), orderable(id),
                     std::nullopt, product.caloriesKcal, product.allergens, {}, {}};
    // A product that cannot be ordered now never shows a tag.
    if (view.orderable) view.tag = shownTag(product, tags);
    for (const auto& ref : product.modifierGroups) {
      const auto* group = shown.group(ref.groupId);
      if (!group) continue;
      // The product's overrides win over the group's own limits. A group with minSelect 0
      // referenced with minSelectOverride 1 gives minSelect 1. Unknown group ids are skipped.
      view.groups.push_back({ref.groupId, ref.minSelectOverride.value_or(group->minSelect), ref.maxSelectOverride.value_or(group->maxSelect)});
    }
    // Note groups are matched per product only when the store has defined any.
    if (!noteGroups.empty()) {
      for (const auto& group : notesForProduct(noteGroups, id, categoriesOf(id), NoteAudience::KIOSK))
        view.notes.push_back({group.id, group.name, group.notes, group.multiple});
    }
    menu.products.emplace(id, std::move(view));
  }

  // Every option group of the catalogue is listed, not only those some product uses. An option
  // with no price in force costs 0, and one without a linked product is always orderable.
  for (const auto& [id, group] : shown.modifierGroups) {
    MenuGroup view{group.id, group.name, group.freeSelectCount, group.maxQuantityPerOption, {}};
    view.options.reserve(group.options.size());
    for (const auto& option : group.options) {
      view.options.push_back({option.id, option.name, option.removeName, option.isDefault, option.linkedProductId,
                              price(ItemType::MODIFIER, option.id).value_or(0), !option.linkedProductId || orderable(*option.linkedProductId)});
    }
    menu.optionGroups.emplace(id, std::move(view));
  }
  return menu;
}

} // namespace kuvel::api
