#pragma once
// The catalogue as a guest reads it in another language: names and descriptions replaced from the
// catalogue's `i18n` texts, everything else (identifiers, prices, indexes) unchanged.
#include "catalog/catalog.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::sync {

// The `i18n` entry for a language: the key equal to it, else the first key with the same first two
// letters (ignoring case); nothing when neither exists.
std::optional<std::string> translationKey(const Catalog& catalog, std::string_view language);

// Product name, short name and description; option group names; option name, short name and
// remove name; category names (in the list and inside menus); menu names — each where the entry
// gives a text for the entity's identifier.
Catalog translatedCatalog(const Catalog& catalog, const boost::json::object& entry);

// Translations made once per catalogue and language and handed out again.
class CatalogTranslations {
public:
  std::shared_ptr<const Catalog> display(const std::shared_ptr<const Catalog>& catalog, std::string_view language);

private:
  std::shared_ptr<const Catalog> source_;
  std::map<std::string, std::shared_ptr<const Catalog>> byKey_;
};

} // namespace kuvel::sync
