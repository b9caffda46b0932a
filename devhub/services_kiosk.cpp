/*
 * Keeps a per-kiosk layer of look and flow settings over the store catalogue's, plus a shared
 * library of uploaded welcome pictures. The constructor creates the two tables, and answer sends
 * the three device routes to own, save and upload. own reads the device's kiosk_own row and pairs
 * each own value with the catalogue's value. save merges a request into that same row inside a
 * transaction. upload stores decoded pictures keyed by their SHA-256, so kioskAsset can serve them
 * back under the prefix that own's library lists.
 */
#include "devhub/services_kiosk.h"

#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include "base/base64.h"
#include "base/digest.h"
#include "base/instant.h"
#include "catalog/catalog.h"
#include "catalog/settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <array>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// The flow settings a kiosk may hold a value of its own for.
constexpr std::array<const char*, 7> ownSettingKeys{"kiosk.idle_reset_seconds", "kiosk.success_seconds", "kiosk.pickup_name_mode", "kiosk.table_tent",
                                                    "kiosk.staff_pin",          "kiosk.slip_footer",     "kiosk.hidden_categories"};

// Shared by own's library URLs, upload's answer and kioskAsset's route match, so all three agree
// on where a picture lives.
constexpr std::string_view picturePrefix = "/v1/assets/";

// Linear scan of the seven keys; save uses it to refuse any key a kiosk may not hold a value of
// its own for.
bool isOwnSettingKey(std::string_view key) {
  for (const auto* known : ownSettingKeys) {
    if (key == known) return true;
  }
  return false;
}

// The picture's kind from its first bytes; nothing for anything but PNG and JPEG.
std::optional<std::string> pictureMime(const std::vector<std::uint8_t>& bytes) {
  // PNG's eight-byte signature; the size test needs more than eight bytes, so a file that is only
  // the signature is refused.
  static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() > sizeof png && std::equal(std::begin(png), std::end(png), bytes.begin())) return "image/png";
  // JPEG data starts FF D8 FF, and more than three bytes are required here.
  if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  return std::nullopt;
}

// Empty text, text that does not parse, or a value that is not an object all give an empty object,
// so a damaged row reads as having no own settings.
json::object storedObject(const std::string& text) {
  if (text.empty()) return {};
  boost::system::error_code ec;
  auto value = json::parse(text, ec);
  return !ec && value.is_object() ? std::move(value.get_object()) : json::object{};
}

} // namespace

// Both tables are created only if missing; pictures keep their bytes as base64 text.
KioskOwnArea::KioskOwnArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  store_.db().exec("CREATE TABLE IF NOT EXISTS kiosk_own (deviceId TEXT PRIMARY KEY, look TEXT, settings TEXT NOT NULL);"
                   "CREATE TABLE IF NOT EXISTS kiosk_images (id TEXT PRIMARY KEY, deviceId TEXT NOT NULL, mime TEXT NOT NULL,"
                   " data TEXT NOT NULL, createdAt TEXT NOT NULL)");
}

// Nothing for any other path or method, so the caller can try other areas.
std::optional<ServerResponse> KioskOwnArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (path == "/v1/kiosk/own" && request.method == "GET") return own(device);
  if (path == "/v1/kiosk/own" && request.method == "POST") return save(device, body);
  if (path == "/v1/kiosk/own/image" && request.method == "POST") return upload(device, body);
  return std::nullopt;
}

// Without a catalogue package storeSettings stays null, and every store value comes from
// settingValue given no settings object.
ServerResponse KioskOwnArea::own(const Device& device) {
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  const json::object* storeSettings = catalog ? &catalog->settings : nullptr;

  json::value look = nullptr;
  json::object ownSettings;
  SqliteStatement read(store_.db(), "SELECT look, settings FROM kiosk_own WHERE deviceId = ?");
  read.bind(1, device.deviceId);
  if (read.step()) {
    // An empty look column means the device follows the store's look, and it is answered as null.
    if (const auto text = read.text(0); !text.empty()) look = json::parse(text);
    ownSettings = storedObject(read.text(1));
  }
  json::object settings;
  // Every allowed key is reported, even ones the kiosk never set, as {own, store}; own is null
  // where the kiosk defers to the store.
  for (const auto* key : ownSettingKeys) {
    const auto* mine = ownSettings.if_contains(key);
    settings[key] = json::object{{"own", mine ? *mine : json::value(nullptr)}, {"store", settingValue(storeSettings, key)}};
  }
  json::array library;
  // The library is not filtered by device: every kiosk sees all uploaded pictures, oldest first,
  // with ties ordered by id.
  SqliteStatement pictures(store_.db(), "SELECT id FROM kiosk_images ORDER BY createdAt, id");
  while (pictures.step()) library.emplace_back(std::string(picturePrefix) + pictures.text(0));
  return jsonAnswer(200, json::object{{"own", std::move(look)},
                                      {"storeLook", settingValue(storeSettings, "kiosk.appearance")},
                                      {"settings", std::move(settings)},
                                      {"library", std::move(library)}});
}

// `look` (null returns to the store's) and `settings` (each key's own value, null for the store's)
// are each changed only when sent; nothing is stored unless every part is valid.
ServerResponse KioskOwnArea::save(const Device& device, const json::value& body) {
  // member gives null for a body that is not an object, so such a body also ends in the refusal
  // below.
  const auto* look = fields::member(body, "look");
  const auto* settings = fields::member(body, "settings");
  if (!body.is_object() || (!look && !settings)) return refusal(400, "BAD_REQUEST", "Kaydedilecek görünüm ya da ayar yok.");

  std::optional<json::value> newLook;
  // A null look is not validated; it leaves newLook empty, so the stored look is cleared further
  // down.
  if (look && !look->is_null()) {
    newLook = setting_rules::kioskAppearance(*look);
    if (!newLook) return refusal(400, "BAD_REQUEST", "Kiosk görünümü geçersiz.");
  }
  // Null settings are allowed and change nothing; any other non-object is refused before the
  // transaction starts.
  if (settings && !settings->is_null() && !settings->is_object()) return refusal(400, "BAD_REQUEST", "Ayarlar bir nesne olmalı.");

  auto& db = store_.db();
  std::optional<ServerResponse> refused;
  // Read, merge and write run in one transaction call; a refusal returns from the lambda before
  // the write, so the stored row stays as it was.
  db.transaction([&] {
    std::string lookText;
    json::object ownSettings;
    SqliteStatement read(db, "SELECT look, settings FROM kiosk_own WHERE deviceId = ?");
    read.bind(1, device.deviceId);
    if (read.step()) {
      lookText = read.text(0);
      ownSettings = storedObject(read.text(1));
    }
    // Only when look was sent: a validated look is stored serialised, and a null look becomes
    // empty text, meaning the store's.
    if (look) lookText = newLook ? json::serialize(*newLook) : std::string();
    if (settings && settings->is_object()) {
      for (const auto& [key, value] : settings->get_object()) {
        // The first disallowed or invalid key aborts the whole save, so earlier keys in the same
        // request are not kept either.
        if (!isOwnSettingKey(key)) {
          refused = refusal(400, "BAD_REQUEST", "Bu ayar kioskta değiştirilemez: " + std::string(key));
          return;
        }
        // Null removes the kiosk's value for that key, so the store's value shows again.
        if (value.is_null()) {
          ownSettings.erase(key);
          continue;
        }
        // The value stored is the one parse returns, not the raw request value.
        auto accepted = findSetting(key)->parse(value);
        if (!accepted) {
          refused = refusal(400, "BAD_REQUEST", "Ayar değeri geçersiz: " + std::string(key));
          return;
        }
        ownSettings[key] = std::move(*accepted);
      }
    }
    // Replaces the whole row, so the read above must carry over every part this request did not
    // send.
    SqliteStatement write(db, "INSERT OR REPLACE INTO kiosk_own (deviceId, look, settings) VALUES (?, ?, ?)");
    write.bind(1, device.deviceId).bind(3, json::serialize(ownSettings));
    // Parameter 2 is left unbound when the look is empty, so SQLite stores NULL in the look
    // column.
    if (!lookText.empty()) write.bind(2, lookText);
    write.run();
  });
  if (refused) return std::move(*refused);
  return jsonAnswer(200, json::object{{"ok", true}});
}

ServerResponse KioskOwnArea::upload(const Device& device, const json::value& body) {
  const auto* data = fields::member(body, "data");
  // Bounds the base64 text before decoding. For the 4 MiB cap: 4194304 / 3 = 1398101, plus 1 is
  // 1398102 groups, times 4 is 5592408 characters, plus 1024 of slack gives 5593432.
  if (!data || !data->is_string() || data->get_string().size() > (maxKioskPictureBytes / 3 + 1) * 4 + 1024) {
    return refusal(400, "BAD_REQUEST", "Görsel en fazla 4 MB olabilir.");
  }
  const auto bytes = base64Decode(data->get_string());
  if (!bytes || bytes->empty()) return refusal(400, "BAD_REQUEST", "Görsel okunamadı.");
  // The decoded size is checked again because the text bound above is looser than the byte cap.
  if (bytes->size() > maxKioskPictureBytes) return refusal(400, "BAD_REQUEST", "Görsel en fazla 4 MB olabilir.");
  const auto mime = pictureMime(*bytes);
  // The type comes from the leading bytes alone.
  if (!mime) return refusal(400, "BAD_REQUEST", "Yalnız JPEG ya da PNG görsel yüklenebilir.");
  // Kept by content: the same picture uploaded twice is one asset.
  const auto id = sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // INSERT OR IGNORE keeps the first uploader's deviceId and createdAt for a repeated picture, and
  // the same URL is answered either way.
  SqliteStatement(store_.db(), "INSERT OR IGNORE INTO kiosk_images (id, deviceId, mime, data, createdAt) VALUES (?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, device.deviceId)
      .bind(3, *mime)
      .bind(4, base64Encode(*bytes))
      .bind(5, formatInstant(clock_.now()))
      .run();
  return jsonAnswer(200, json::object{{"url", std::string(picturePrefix) + id}});
}

// Takes no device and serves any id under the prefix; the stored base64 is decoded back to raw
// bytes and sent with the stored MIME type.
std::optional<ServerResponse> kioskAsset(HubStore& store, const ServerRequest& request) {
  const auto path = pathOf(request.target);
  // Nothing for other methods or paths, so other handlers can answer them.
  if (request.method != "GET" || !path.starts_with(picturePrefix)) return std::nullopt;
  SqliteStatement read(store.db(), "SELECT mime, data FROM kiosk_images WHERE id = ?");
  read.bind(1, path.substr(picturePrefix.size()));
  // 404 for any id with no row, including an empty id after the prefix.
  if (!read.step()) return refusal(404, "NOT_FOUND", "Görsel bulunamadı.");
  const auto bytes = base64Decode(read.text(1));
  return ServerResponse{200, read.text(0), std::string(bytes->begin(), bytes->end())};
}

} // namespace kuvel::devhub
