/*
 * Turns the counter's and kiosk's hardware-bridge actions into JSON bodies, bridge calls and
 * Turkish status texts. Saving posts the form through bridgeConfigBody, reports the outcome at
 * once, then reads /info again after a delay. Kiosk testing chains /info into /printers, and
 * electronic-journal copies may first ask for an X report to learn the current Z number. Each
 * function gets its answers through BridgeClient callbacks and keeps no state between calls.
 */
#include "fiscal/bridge_tools.h"

#include "base/hub_route.h"
#include "base/turkish_text.h"

#include <charconv>

namespace kuvel::fiscal {
namespace json = boost::json;

namespace {

// The delay before the follow-up /info read, so the status reflects the register after it has
// reconnected.
constexpr Millis kInfoAfterSave{5'000};

// Only a whole positive number that fills the trimmed text passes. "  8080 " gives 8080, while "",
// "0", "-5" and "80x" all give 59000.
std::int64_t portTyped(std::string_view typed) {
  const auto text = trimmed(typed);
  std::int64_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port <= 0) return 59000;
  return port;
}

// The kiosk shows a short line, and the counter adds where to check the bridge's settings.
std::string unreachableText(BridgeScreen screen) {
  return screen == BridgeScreen::KIOSK ? "Köprüye ulaşılamadı."
                                       : "Bu bilgisayardaki bağlantı programına (HardwareBridge) ulaşılamadı: program çalışıyor mu, "
                                         "adresi ve anahtarı doğru mu? (aşağıda \"Bağlantı programı\")";
}

} // namespace

// Footer lines are trimmed and blanks are dropped before the limit of 4 applies. Six lines with
// two blank give the first four non-blank ones. A serial typed as " ab123 " is sent as "AB123",
// cut to 12 characters.
json::object bridgeConfigBody(const BridgeConfigForm& form) {
  json::array footer;
  for (const auto& line : form.footerLines) {
    const auto text = trimmed(line);
    if (!text.empty() && footer.size() < 4) footer.emplace_back(text);
  }
  return json::object{{"Gmp3Address", trimmed(form.gmp3Address)},
                      {"Gmp3Port", portTyped(form.gmp3Port)},
                      {"EcrSerialNo", firstCharacters(plainUpper(trimmed(form.ecrSerialNo)), 12)},
                      {"FooterLines", std::move(footer)}};
}

void saveBridgeConfig(BridgeClient& client, Scheduler& scheduler, const BridgeConfigForm& form, BridgeScreen screen,
                      std::function<void(BridgeToolResult)> saved, std::function<void(BridgeAnswer)> infoAfter) {
  // The client and scheduler are captured by reference, so both must outlive the answer and the
  // delayed read. On an error only `saved` runs, with the bridge's message, and no follow-up /info
  // is scheduled.
  client.saveConfig(bridgeConfigBody(form), [&client, &scheduler, screen, saved = std::move(saved), infoAfter = std::move(infoAfter)](BridgeAnswer answer) {
    if (auto* error = std::get_if<BridgeError>(&answer)) return saved({false, error->message});
    saved({true, screen == BridgeScreen::KIOSK ? "Köprüye kaydedildi. Cihazın yeniden bağlanması birkaç saniye sürebilir."
                                               : "Bağlantı ayarları kaydedildi. Cihazın yeniden bağlanması birkaç saniye sürebilir."});
    // Runs only after a successful save, and `infoAfter` gets the raw /info answer, error or body.
    scheduler.after(kInfoAfterSave, [&client, infoAfter] { client.info(infoAfter); });
  });
}

// An error answer gives the screen's unreachable text. A body without a true "Connected" gives the
// not-connected text with its "Message", or nothing after the colon when that is missing.
std::string bridgeStatusLine(const BridgeAnswer& info, BridgeScreen screen) {
  const auto* body = std::get_if<json::value>(&info);
  if (!body) return unreachableText(screen);
  if (!booleanAt(*body, "Connected").value_or(false)) return "Cihaz bağlı değil: " + textAt(*body, "Message").value_or("");
  const std::string serial = textAt(*body, "SerialNo").value_or("");
  std::string line = "Cihaz bağlı · " + serial;
  const auto address = textAt(*body, "DeviceAddress");
  if (screen == BridgeScreen::COUNTER && address && !address->empty() && *address != serial) line += " · " + *address;
  line += " · kağıt ";
  line += booleanAt(*body, "PaperOk").value_or(false) ? "var" : "YOK";
  if (booleanAt(*body, "Simulated").value_or(false)) line += " (simülatör)";
  return line;
}

void testKioskBridge(BridgeClient& client, std::function<void(BridgeToolResult)> done) {
  // Only an /info error fails the test. Once /info answers, the result is ok whether or not the
  // register is connected.
  client.info([&client, done = std::move(done)](BridgeAnswer info) {
    if (auto* error = std::get_if<BridgeError>(&info)) return done({false, error->message});
    const auto& body = std::get<json::value>(info);
    std::string text = "Köprüye ulaşıldı";
    if (booleanAt(body, "Connected").value_or(false)) text += " · yazarkasa bağlı (" + textAt(body, "SerialNo").value_or("") + ")";
    else text += " · yazarkasa bağlı değil";
    // A /printers error just leaves out the printer count. Two listed printers append " · 2
    // yazıcı" before the final full stop.
    client.printers([text, done](BridgeAnswer printers) {
      std::string result = text;
      if (const auto* body = std::get_if<json::value>(&printers))
        if (auto list = arrayAt(*body, "printers")) result += " · " + std::to_string(list->size()) + " yazıcı";
      done({true, result + "."});
    });
  });
}

XReportCopy readXReportCopy(const json::value& answer) {
  XReportCopy copy{textAt(answer, "Text").value_or(""), integerAt(answer, "ZNo")};
  // A missing or whitespace-only text is replaced by the explanation, while zNo is still taken
  // from the answer.
  if (trimmed(copy.text).empty())
    copy.text = "Yazarkasa güncel günün X raporu metnini vermedi (bu Inpos sürümü yalnız kapanmış Z raporlarının metnini döndürüyor). "
                "X raporunu yazarkasadan yazdırın ya da Z raporu alındıktan sonra o Z'nin metnini açın.";
  return copy;
}

void eruCopyWithDefaults(BridgeClient& client, std::optional<std::int64_t> eruNo, std::optional<std::int64_t> zNo, std::int64_t slipNo,
                         BridgeDone done) {
  // When a Z number is given, the copy is requested at once. Otherwise an X report is read first,
  // and its "ZNo" becomes the Z number.
  const std::int64_t journal = eruNo.value_or(1);
  if (zNo) return client.eruCopy(journal, *zNo, slipNo, std::move(done));
  client.report("X", std::nullopt, [&client, journal, slipNo, done = std::move(done)](BridgeAnswer answer) {
    // An X report error, or an X report without "ZNo", ends with an error and no copy request is
    // made.
    if (auto* error = std::get_if<BridgeError>(&answer)) return done(std::move(*error));
    const auto current = integerAt(std::get<json::value>(answer), "ZNo");
    if (!current) return done(BridgeError{"Yazarkasa güncel Z numarasını vermedi; Z numarasını yazın."});
    client.eruCopy(journal, *current, slipNo, done);
  });
}

std::optional<std::int64_t> proposeSection(std::string_view className, std::int64_t rateBp, const json::array& sections) {
  const std::string name = turkishLower(className);
  std::optional<std::int64_t> first;
  for (const auto& section : sections) {
    const auto number = integerAt(section, "No");
    // Sections without "No", or whose "VatRateBp" is missing or differs, are skipped.
    if (!number || integerAt(section, "VatRateBp") != rateBp) continue;
    if (!first) first = number;
    const std::string sectionName = turkishLower(trimmed(textAt(section, "Name").value_or("")));
    const std::string firstWord = sectionName.substr(0, sectionName.find(' '));
    // The match is a substring test on the lower-cased class name. With rate 1000, section 1
    // "Yiyecek" and section 2 "İçecek Grubu", the class "Soğuk İçecekler" picks 2 because "içecek"
    // occurs in it. A class matching neither falls back to 1, the first section at that rate.
    if (!firstWord.empty() && name.find(firstWord) != std::string::npos) return number;
  }
  return first;
}

} // namespace kuvel::fiscal
