#pragma once
// The menu as a kiosk guest sees it, worked out in the core so the screen never applies catalogue
// rules itself: the categories the kiosk shows now (less its hidden ones), every product with its
// KIOSK price for the guest's service type, whether it can be ordered now and the tag it shows, the
// option groups with each option's price and whether its linked product can be ordered, and the
// preset notes offered on the kiosk. Names come from the catalogue already in the guest's language.
#include "api/record.h"
#include "api/type_description.h"
#include "catalog/availability.h"
#include "catalog/catalog.h"
#include "catalog/prices.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kuvel::api {

struct MenuTag {
  std::string name;
  std::string color;
};
KUVEL_RECORD(MenuTag, (name, color))

// An option group as it applies to one product: the product's overrides over the group's limits.
struct MenuGroupUse {
  std::string groupId;
  int minSelect = 0;
  int maxSelect = 0;
};
KUVEL_RECORD(MenuGroupUse, (groupId, minSelect, maxSelect))

struct MenuNotes {
  std::string id;
  std::string name;
  std::vector<std::string> notes;
  bool multiple = false;
};
KUVEL_RECORD(MenuNotes, (id, name, notes, multiple))

struct MenuProduct {
  std::string id;
  std::string name;
  Nullable<std::string> description;
  Nullable<std::string> imageUrl;
  Nullable<std::int64_t> priceMinor; // null when no price is in force
  bool orderable = false;
  Nullable<MenuTag> tag; // shown only on an orderable product
  Nullable<std::int64_t> caloriesKcal;
  std::vector<std::string> allergens;
  std::vector<MenuGroupUse> groups;
  std::vector<MenuNotes> notes;
};
KUVEL_RECORD(MenuProduct, (id, name, description, imageUrl, priceMinor, orderable, tag, caloriesKcal, allergens, groups, notes))

struct MenuOption {
  std::string id;
  std::string name;
  Nullable<std::string> removeName;
  bool isDefault = false;
  Nullable<std::string> linkedProductId;
  std::int64_t priceMinor = 0;
  bool orderable = true; // false when its linked product cannot be ordered now
};
KUVEL_RECORD(MenuOption, (id, name, removeName, isDefault, linkedProductId, priceMinor, orderable))

struct MenuGroup {
  std::string id;
  std::string name;
  int freeSelectCount = 0;
  int maxQuantityPerOption = 1;
  std::vector<MenuOption> options;
};
KUVEL_RECORD(MenuGroup, (id, name, freeSelectCount, maxQuantityPerOption, options))

struct MenuCategory {
  std::string id;
  std::string name;
  std::vector<std::string> productIds; // known products only, in catalogue order
};
KUVEL_RECORD(MenuCategory, (id, name, productIds))

struct KioskMenu {
  std::int64_t version = 0;
  std::string language;
  ServiceType serviceType{};
  std::string hubUrl; // the base of picture paths
  std::vector<MenuCategory> categories;
  std::map<std::string, MenuProduct, std::less<>> products;
  std::map<std::string, MenuGroup, std::less<>> optionGroups;
};
KUVEL_RECORD(KioskMenu, (version, language, serviceType, hubUrl, categories, products, optionGroups))

struct KioskMenuContext {
  std::string storeId; // the kiosk's store when the catalogue names none
  ServiceType serviceType = ServiceType::TAKEAWAY;
  TimePoint now;
  AvailabilityFn isAvailable; // empty: everything can be ordered
  std::set<std::string, std::less<>> hiddenCategories;
  std::string language;
  std::string hubUrl;
};

// `shown` is the active catalogue translated into the guest's language.
KioskMenu kioskMenu(const Catalog& shown, const KioskMenuContext& context);

} // namespace kuvel::api
