/*
 * Checks CatalogStore, which accepts catalogue packages made of a version, a SHA-256 content hash
 * and the JSON body as text. It keeps a bounded number of the newest versions, persists them
 * through a KeyValueStore under a key and serves the current one. Each test loads the storage on a
 * test::MapHost and calls host.settle() before building the store. A second store on the same host
 * shows what was written.
 */
#include "base/digest.h"
#include "catalog/catalog_store.h"
#include "support/map_host.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

// This is the smallest body the store reads: a version, a currency and an empty product map.
std::string catalogBody(std::int64_t version) {
  return json::serialize(json::object{{"version", version}, {"currencyCode", "TRY"}, {"products", json::object{}}});
}

// The contentHash is the SHA-256 hex of the exact body text, even when a test passes bad text.
// That way a case fails on its body, not on its hash.
json::value package(std::int64_t version, std::string body = {}) {
  if (body.empty()) body = catalogBody(version);
  return json::object{{"version", version}, {"contentHash", sha256Hex(body)}, {"body", body}};
}

// Returns the CatalogPackageError message, or "accepted" when accept did not throw, including when
// it returned nullptr.
std::string refusal(CatalogStore& store, const json::value& received) {
  try {
    store.accept(received);
  } catch (const CatalogPackageError& e) {
    return e.what();
  }
  return "accepted";
}

} // namespace

// With a limit of 3, accepting versions 10 to 13 drops 10. accept returns the new catalogue, or
// nullptr for a version not newer than the current one or an upToDate reply. The fallback is
// served until a package arrives and still answers get for its own version.
TEST(CatalogStore, KeepsTheNewestVersionsAndPersistsThem) {
  test::MapHost host;
  KeyValueStore storage(host);
  storage.load([] {});
  host.settle();
  auto fallback = std::make_shared<Catalog>();
  fallback->version = 1;
  CatalogStore store(storage, "pos:d1:catalog", 3, fallback);
  EXPECT_EQ(store.current(), fallback);
  EXPECT_EQ(store.get(1), fallback) << "orders taken on the built-in catalogue stay readable";
  EXPECT_EQ(store.contentHash(), "");

  for (std::int64_t v : {10, 11, 12, 13}) ASSERT_EQ(store.accept(package(v))->version, v);
  EXPECT_EQ(store.versions(), (std::vector<std::int64_t>{11, 12, 13}));
  EXPECT_EQ(store.get(10), nullptr);
  EXPECT_EQ(store.get(11)->version, 11);
  EXPECT_EQ(store.current()->version, 13);
  EXPECT_EQ(store.accept(package(12)), nullptr) << "not newer";
  EXPECT_EQ(store.accept(json::object{{"upToDate", true}}), nullptr);
  EXPECT_EQ(store.contentHash(), sha256Hex(catalogBody(13)));

  // A later start reads the same list back.
  KeyValueStore again(host);
  host.settle();
  again.load([] {});
  host.settle();
  // The reopened store reads the list the first store wrote under the same key and picks the
  // newest version as current.
  CatalogStore reopened(again, "pos:d1:catalog", 3, fallback);
  EXPECT_EQ(reopened.versions(), (std::vector<std::int64_t>{11, 12, 13}));
  EXPECT_EQ(reopened.current()->version, 13);
}

// A refused package throws and changes nothing, so the current catalogue and the version list stay
// as they were. The cases cover a hash that does not match, a body that is broken JSON, not an
// object or of the wrong member type, a version given as text, a package that is not an object,
// and a body one byte over maxBodyBytes.
TEST(CatalogStore, BadPackagesAreRefusedAndTheCatalogueInForceStays) {
  test::MapHost host;
  KeyValueStore storage(host);
  storage.load([] {});
  host.settle();
  auto fallback = std::make_shared<Catalog>();
  CatalogStore store(storage, std::string(CatalogStore::defaultKey), 3, fallback);

  auto wrongHash = package(5);
  wrongHash.as_object()["contentHash"] = sha256Hex("something else");
  EXPECT_EQ(refusal(store, wrongHash), "catalog package hash mismatch");
  EXPECT_EQ(store.current(), fallback);

  ASSERT_TRUE(store.accept(package(5)));
  struct Case {
    json::value received;
    const char* failure;
  };
  std::vector<Case> cases{
      {wrongHash, "catalog package hash mismatch"},
      {package(6, "{not json"), "catalog package unreadable"},
      {package(6, "[1,2,3]"), "catalog package unreadable"},
      {package(6, R"({"products": {"p": {"name": 5}}})"), "catalog package unreadable"},
      {json::object{{"version", "6"}, {"contentHash", ""}, {"body", ""}}, "catalog package unreadable"},
      {json::value("nonsense"), "catalog package unreadable"},
      {package(6, std::string(CatalogStore::maxBodyBytes + 1, ' ')), "catalog package too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(store, c.received), c.failure);
  EXPECT_EQ(store.current()->version, 5) << "never back to the built-in catalogue after a bad update";
  EXPECT_EQ(store.versions(), (std::vector<std::int64_t>{5}));
}

// A stored list that cannot be read counts as empty, so with no fallback current() is nullptr.
// When the host fails writes, accept still returns the package and makes it current.
TEST(CatalogStore, UnreadableStoredListCountsAsEmptyAndFailedWritesAreIgnored) {
  test::MapHost host;
  host.disk["kuvel.catalog"] = "[{\"version\": \"x\"}]";
  KeyValueStore storage(host);
  storage.load([] {});
  host.settle();
  CatalogStore store(storage);
  EXPECT_EQ(store.current(), nullptr);
  host.failWrites = true;
  ASSERT_TRUE(store.accept(package(2)));
  EXPECT_EQ(store.current()->version, 2);
}
