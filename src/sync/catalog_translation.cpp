/*
 * Produces translated copies of a catalogue from its i18n texts and caches them. translationKey
 * picks the i18n entry for a language. translatedCatalog copies the catalogue and overwrites each
 * text field for which that entry has a string under the entity's id. CatalogTranslations::display
 * stores the result per key, for the most recent catalogue pointer only.
 */
#include "sync/catalog_translation.h"

#include <cctype>

namespace kuvel::sync {
namespace json = boost::json;
namespace {

// First two bytes, lowercased; e.g. "TR-tr" gives "tr".
std::string lowerPrefix(std::string_view text) {
  std::string out(text.substr(0, 2));
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class Translator {
public:
  explicit Translator(const json::object& entry) : entry_(entry) {}

  // Two overloads let required and optional fields share one lookup; a missing text leaves the
  // field as it was.
  void text(const std::string& id, const char* field, std::string& target) const {
    if (auto found = lookup(id, field)) target = *found;
  }
  void text(const std::string& id, const char* field, std::optional<std::string>& target) const {
    if (auto found = lookup(id, field)) target = *found;
  }

private:
  // Answers nothing unless entry[id] is an object whose field is a string.
  std::optional<std::string> lookup(const std::string& id, const char* field) const {
    const auto* texts = entry_.if_contains(id);
    if (!texts || !texts->is_object()) return std::nullopt;
    const auto* value = texts->as_object().if_contains(field);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->as_string());
  }

  // Held by reference, so a Translator must not outlive the entry it was built from.
  const json::object& entry_;
};

void translateCategories(std::vector<Category>& categories, const Translator& t) {
  for (auto& category : categories) t.text(category.id, "name", category.name);
}

} // namespace

std::optional<std::string> translationKey(const Catalog& catalog, std::string_view language) {
  // An exact key wins. Otherwise the first key in object order with the same two-letter prefix
  // matches; e.g. "en-GB" matches a key "EN-us".
  if (catalog.i18n.contains(language)) return std::string(language);
  if (language.size() < 2) return std::nullopt;
  const std::string wanted = lowerPrefix(language);
  for (const auto& entry : catalog.i18n)
    if (entry.key().size() >= 2 && lowerPrefix(entry.key()) == wanted) return std::string(entry.key());
  return std::nullopt;
}

Catalog translatedCatalog(const Catalog& catalog, const json::object& entry) {
  Catalog out = catalog;
  const Translator t(entry);
  for (auto& [id, product] : out.products) {
    t.text(id, "name", product.name);
    t.text(id, "shortName", product.shortName);
    t.text(id, "description", product.description);
  }
  for (auto& [id, group] : out.modifierGroups) {
    t.text(id, "name", group.name);
    for (auto& option : group.options) {
      t.text(option.id, "name", option.name);
      t.text(option.id, "shortName", option.shortName);
      t.text(option.id, "removeName", option.removeName);
    }
  }
  translateCategories(out.categories, t);
  if (out.menus)
    for (auto& menu : *out.menus) {
      t.text(menu.id, "name", menu.name);
      translateCategories(menu.categories, t);
    }
  return out;
}

std::shared_ptr<const Catalog> CatalogTranslations::display(const std::shared_ptr<const Catalog>& catalog, std::string_view language) {
  // A different catalogue pointer drops every cached translation, so only the latest catalogue is
  // cached.
  if (catalog != source_) {
    source_ = catalog;
    byKey_.clear();
  }
  const auto key = translationKey(*catalog, language);
  // With no matching key, the original catalogue is handed back unchanged.
  if (!key) return catalog;
  auto& cached = byKey_[*key];
  if (!cached) {
    const auto& entry = catalog->i18n.at(*key);
    // An entry that is not an object caches the original catalogue, so the lookup is not repeated.
    cached = entry.is_object() ? std::make_shared<const Catalog>(translatedCatalog(*catalog, entry.as_object())) : catalog;
  }
  return cached;
}

} // namespace kuvel::sync
