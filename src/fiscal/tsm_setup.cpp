/*
 * Wraps the hub's terminal-setup routes. Each public method checks its input, builds a JSON body
 * and goes through call(), which turns the hub's answer into a TsmDone result with a display text.
 * When the input is bad, done is answered at once with a hint and nothing is sent. The Inpos
 * pairing, the Inpos device list and the Pavo terminal list all share this path, and their text
 * callbacks build messages from fields of the hub's answer object.
 */
#include "fiscal/tsm_setup.h"

#include "base/turkish_text.h"

#include <cctype>

namespace kuvel::fiscal {
namespace json = boost::json;

std::string linkSummary(const json::value& answer) {
  const auto* link = memberOf(answer, "link");
  // "Bağlı değil" when the answer has no link object; otherwise it gives the device count, which
  // is 0 when devices is missing.
  if (!link || !link->is_object()) return "Bağlı değil";
  const auto devices = arrayAt(*link, "devices").value_or(json::array());
  return "Bağlı · " + std::to_string(devices.size()) + " cihaz";
}

std::optional<std::string> normalPavoSerial(std::string_view typed) {
  // Trimming and upper-casing come before the checks, so " pav86p014143 " passes as
  // "PAV86P014143".
  std::string serial = plainUpper(trimmed(typed));
  // The size counts bytes; e.g. seven characters or twenty-one give nullopt.
  if (serial.size() < 8 || serial.size() > 20) return std::nullopt;
  // unsigned char keeps isdigit defined for bytes above 127; any byte that is not A–Z or 0–9
  // rejects the serial.
  for (const unsigned char c : serial)
    if (!(c >= 'A' && c <= 'Z') && !std::isdigit(c)) return std::nullopt;
  return serial;
}

void TsmSetup::call(const std::string& method, const std::string& path, const json::value& body, std::function<std::string(const json::object&)> text,
                    TsmDone done) {
  // Any answer parses: one that wholeObject does not yield becomes an empty object, so the text
  // callbacks always get an object and fall back through value_or.
  hub_.call<json::object>(method, path, body, [](const json::value& v) { return std::optional(wholeObject(v).value_or(json::object())); },
                          [text = std::move(text), done = std::move(done)](HubResult<json::object> answer) {
                            // On a hub failure the text callback is not called; done gets
                            // tsmFailureText instead.
                            if (!answer.ok()) return done({false, tsmFailureText(answer)});
                            // Without a text callback the text is empty; the answer object is
                            // passed along as data.
                            done({true, text ? text(*answer.value()) : "", *answer.value()});
                          });
}

void TsmSetup::link(TsmDone done) { call("GET", "/v1/tsm/link", nullptr, {}, std::move(done)); }

void TsmSetup::setup(const std::string& typed, TsmDone done) {
  const std::string csn = plainUpper(trimmed(typed));
  // The 8–20 range is checked with characterCount, and unlike normalPavoSerial no character kinds
  // are checked.
  if (characterCount(csn) < 8 || characterCount(csn) > 20) return done({false, "Cihazın seri numarasını yazın (en az 8 karakter)."});
  call("POST", "/v1/tsm/setup", json::object{{"csn", csn}},
       [csn](const json::object& answer) {
         // A missing matchName falls back to a fixed name, and a missing vkn to empty text.
         return "Eşlendi: " + textAt(answer, "matchName").value_or("Inpos şubesi") + " (VKN " + textAt(answer, "vkn").value_or("") + ") · cihaz " + csn;
       },
       std::move(done));
}

void TsmSetup::saveDevices(const std::vector<InposDevice>& devices, TsmDone done) {
  json::array list, ticked;
  for (const auto& device : devices) {
    const std::string name(trimmed(device.name));
    // Blank names are sent as null.
    list.push_back(json::object{{"csn", device.csn}, {"name", name.empty() ? json::value(nullptr) : json::value(name)}});
    if (device.send) ticked.push_back(json::value(device.csn));
  }
  // Rejected before any call when no device is ticked.
  if (ticked.empty()) return done({false, "En az bir cihaz seçin."});
  // When every device is ticked, send is null; otherwise it lists the ticked serials, e.g. 3
  // devices with 2 ticked send those 2 csns.
  const json::value send = ticked.size() == devices.size() ? json::value(nullptr) : json::value(std::move(ticked));
  call("POST", "/v1/tsm/devices", json::object{{"devices", std::move(list)}, {"send", send}}, [](const json::object&) { return "Cihazlar kaydedildi."; },
       std::move(done));
}

void TsmSetup::pavoTerminals(TsmDone done) { call("GET", "/v1/tsm/pavo", nullptr, {}, std::move(done)); }

void TsmSetup::addPavo(const std::string& typed, const std::optional<std::string>& name, const std::optional<std::string>& apiKey, TsmDone done) {
  const auto serial = normalPavoSerial(typed);
  if (!serial) return done({false, kPavoSerialHint});
  json::object body{{"serial", *serial}};
  // name and apiKey are added only when given.
  putIfGiven(body, "name", name);
  putIfGiven(body, "apiKey", apiKey);
  call("POST", "/v1/tsm/pavo/add", body,
       [serial = *serial](const json::object& answer) {
         const json::value terminal = objectAt(answer, "terminal").value_or(json::object());
         // Only an explicit true counts as paired; a missing or false flag gives the approval
         // instructions.
         if (booleanAt(terminal, "paired") == true) return serial + " eklendi ve eşleşti.";
         std::string text = serial + " eklendi. Pavo'da eşleştirme isteğini onaylayın";
         // The pairing code is added only when the hub sent one.
         if (auto code = textAt(terminal, "pairingCode")) text += " (kod " + *code + ")";
         return text + ", sonra \"Onaylandı mı?\"ya basın.";
       },
       std::move(done));
}

void TsmSetup::checkPavo(const std::string& typed, TsmDone done) {
  const auto serial = normalPavoSerial(typed);
  if (!serial) return done({false, kPavoSerialHint});
  call("POST", "/v1/tsm/pavo/check", json::object{{"serial", *serial}},
       [serial = *serial](const json::object& answer) {
         const json::value terminal = objectAt(answer, "terminal").value_or(json::object());
         if (booleanAt(terminal, "paired") == true) return serial + " eşleşti; adisyonlar artık bu cihaza da gider.";
         // The hub's lastError, when present, replaces the default not-yet-approved message.
         return textAt(terminal, "lastError").value_or(serial + " henüz onaylanmadı; Pavo'nun ekranındaki isteği onaylayın.");
       },
       std::move(done));
}

void TsmSetup::savePavos(const std::vector<PavoTerminalEntry>& terminals, TsmDone done) {
  json::array list;
  for (const auto& terminal : terminals)
    list.push_back(json::object{{"serial", terminal.serial}, {"name", std::string(trimmed(terminal.name))}, {"send", terminal.send}});
  call("POST", "/v1/tsm/pavo/save", json::object{{"terminals", std::move(list)}}, [](const json::object&) { return "Pavo cihazları kaydedildi."; },
       std::move(done));
}

void TsmSetup::removePavo(const std::string& typed, TsmDone done) {
  const auto serial = normalPavoSerial(typed);
  if (!serial) return done({false, kPavoSerialHint});
  // With no text callback, a success carries empty text.
  call("POST", "/v1/tsm/pavo/remove", json::object{{"serial", *serial}}, {}, std::move(done));
}

} // namespace kuvel::fiscal
