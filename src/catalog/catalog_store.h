#pragma once
// The catalogue packages a device keeps: the newest few versions, persisted as one JSON list in the
// key-value store, each checked against its SHA-256 before it is taken, each parsed once when
// first needed. A check stays bound to the version it was opened with, so older versions stay
// readable; new checks use the newest, or the built-in catalogue until a package has arrived.
#include "base/key_value_store.h"
#include "catalog/catalog.h"

#include <boost/describe/class.hpp>

#include <map>
#include <memory>
#include <stdexcept>

namespace kuvel {

struct CatalogPackage {
  std::int64_t version = 0;
  std::string contentHash; // lower-case hexadecimal SHA-256 of body
  std::string body;
};
BOOST_DESCRIBE_STRUCT(CatalogPackage, (), (version, contentHash, body))

// A refused package; the catalogue in force stays.
class CatalogPackageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class CatalogStore {
public:
  static constexpr std::string_view defaultKey = "kuvel.catalog";
  static constexpr std::size_t maxBodyBytes = 128 * 1024 * 1024;

  // `storage` must be loaded already; a stored list that cannot be read counts as empty.
  CatalogStore(KeyValueStore& storage, std::string key = std::string(defaultKey), std::size_t keep = 3,
               std::shared_ptr<const Catalog> fallback = nullptr);

  std::shared_ptr<const Catalog> current();
  std::shared_ptr<const Catalog> get(std::int64_t version);
  // Hash of the newest package, empty without one: sent as `have` when fetching.
  std::string contentHash() const;
  std::vector<std::int64_t> versions() const;

  // A package as received: {"upToDate": true} or {version, contentHash, body}. Gives the new
  // catalogue, or nothing when there is nothing newer; throws CatalogPackageError
  // "catalog package hash mismatch", "catalog package too large" or "catalog package unreadable".
  std::shared_ptr<const Catalog> accept(const boost::json::value& package);

private:
  void persist();

  KeyValueStore& storage_;
  std::string key_;
  std::size_t keep_;
  std::shared_ptr<const Catalog> fallback_;
  std::vector<CatalogPackage> packages_; // ascending version
  std::map<std::int64_t, std::shared_ptr<const Catalog>> parsed_;
};

} // namespace kuvel
