/*
 * Holds a device's catalogue packages in ascending version order: it loads them once from the
 * key-value store and rewrites the whole list after each accepted package. A body stays as text
 * until get() first parses it, and parsed catalogues are cached by version and dropped when their
 * package is trimmed. accept() throws on malformed, oversized or mismatching packages and ignores
 * ones that are not newer. Only then does it append, trim to keep_ entries and persist. With no
 * package held, current() gives fallback_.
 */
#include "catalog/catalog_store.h"

#include "base/digest.h"
#include "catalog/json_stream_read.h"

#include <boost/json.hpp>

#include <algorithm>

namespace kuvel {
namespace json = boost::json;

CatalogStore::CatalogStore(KeyValueStore& storage, std::string key, std::size_t keep, std::shared_ptr<const Catalog> fallback)
    : storage_(storage), key_(std::move(key)), keep_(std::max<std::size_t>(keep, 1)), fallback_(std::move(fallback)) {
  auto stored = storage_.get(key_);
  if (!stored) return;
  if (!json_stream::readText(*stored, packages_)) {
    // A failed read may leave some packages filled in, so the list is emptied rather than half
    // used.
    packages_.clear();
    return;
  }
  // Stored order is not relied on; current() and accept() need back() to be the newest.
  std::sort(packages_.begin(), packages_.end(), [](const auto& a, const auto& b) { return a.version < b.version; });
}

std::shared_ptr<const Catalog> CatalogStore::get(std::int64_t version) {
  if (auto cached = parsed_.find(version); cached != parsed_.end()) return cached->second;
  auto package = std::find_if(packages_.begin(), packages_.end(), [&](const auto& p) { return p.version == version; });
  // Orders taken on the built-in catalogue (a kiosk's cash slip while the hub was away) stay readable.
  if (package == packages_.end()) return fallback_ && fallback_->version == version ? fallback_ : nullptr;
  auto catalog = readCatalog(package->body);
  // Only successful parses are cached, so a body that fails to read is parsed again on every call.
  if (catalog) parsed_.emplace(version, catalog);
  return catalog;
}

std::shared_ptr<const Catalog> CatalogStore::current() {
  if (packages_.empty()) return fallback_;
  return get(packages_.back().version);
}

std::string CatalogStore::contentHash() const { return packages_.empty() ? std::string() : packages_.back().contentHash; }

std::vector<std::int64_t> CatalogStore::versions() const {
  std::vector<std::int64_t> list;
  for (const auto& p : packages_) list.push_back(p.version);
  return list;
}

std::shared_ptr<const Catalog> CatalogStore::accept(const json::value& received) {
  const auto* o = received.if_object();
  if (!o) throw CatalogPackageError("catalog package unreadable");
  if (const auto* upToDate = o->if_contains("upToDate"); upToDate && upToDate->is_bool() && upToDate->as_bool()) return nullptr;

  CatalogPackage package;
  if (!json_read::read(received, package)) throw CatalogPackageError("catalog package unreadable");
  // The size check runs before hashing, so an oversized body is never hashed.
  if (package.body.size() > maxBodyBytes) throw CatalogPackageError("catalog package too large");
  if (sha256Hex(package.body) != package.contentHash) throw CatalogPackageError("catalog package hash mismatch");
  // An equal version is ignored too, even when its body differs.
  if (!packages_.empty() && package.version <= packages_.back().version) return nullptr;
  // The hash proves what upstream sent, not that it is a catalogue: read it before it replaces the
  // one in force.
  auto catalog = readCatalog(package.body);
  if (!catalog) throw CatalogPackageError("catalog package unreadable");

  packages_.push_back(std::move(package));
  // With keep 3 and versions 5, 6 and 7 held, accepting 8 drops 5 and its cached catalogue,
  // leaving 6, 7 and 8.
  while (packages_.size() > keep_) {
    parsed_.erase(packages_.front().version);
    packages_.erase(packages_.begin());
  }
  parsed_[packages_.back().version] = catalog;
  persist();
  return catalog;
}

void CatalogStore::persist() {
  json::array list;
  for (const auto& p : packages_)
    list.push_back(json::object{{"version", p.version}, {"contentHash", p.contentHash}, {"body", p.body}});
  storage_.set(key_, json::serialize(list)); // a failed write is ignored: memory keeps serving
}

} // namespace kuvel
