/*
 * Registers the kiosk's staff screens through a `KioskGate`. Each `staffOnly` call names a method,
 * the area it belongs to ("reports", "settings", "menu", "refund") and a handler that gets the
 * `KioskRuntime`. Logs and the kiosk's own look and flow settings are read from and written to the
 * hub (`/v1/logs/view`, `/v1/kiosk/own`). Menu edits build the kiosk's menu and post hidden
 * categories, and refunds read the checks of a business day. The Pavo methods use the kiosk's
 * driver or a new `PavoLink`, and hardware actions call host commands. After a save the link is
 * kicked so that the kiosk picks up the change.
 */
#include "api/kiosk_gate.h"
#include "api/kiosk_menu.h"
#include "api/shared_records.h"

#include "base/hub_route.h"
#include "base/instant.h"
#include "catalog/catalog_write.h"
#include "fiscal/pavo_driver.h"
#include "fiscal/pavo_link.h"
#include "runtime/kiosk_staff_rules.h"
#include "runtime/local_printer.h"
#include "runtime/pavo_report_doc.h"

#include <boost/json/serialize.hpp>

#include <memory>
#include <set>

namespace json = boost::json;

namespace kuvel::fiscal {
// Makes fiscal's Pavo report types writable in screen answers; the records sit in the types' own
// namespace.
KUVEL_RECORD(PavoReport, (id, type, diff, zNo, paymentCount, totalMinor, cancelledMinor, firstPaymentAt, lastPaymentAt, createdAt))
KUVEL_RECORD(PavoPaymentRow, (name, count, amountMinor, cancelledMinor))
KUVEL_RECORD(PavoVatRow, (name, baseMinor, taxMinor, cancelledTaxMinor))
KUVEL_RECORD(PavoDocumentRow, (name, count, cancelledCount, amountMinor))
KUVEL_RECORD(PavoReportSummary, (report, payments, vat, documents))
} // namespace kuvel::fiscal

namespace kuvel::runtime {
// Records for the refund views that `runtime::refundableSales` returns.
KUVEL_RECORD(RefundableChargeView, (paymentId, paymentType, amountMinor, refundableMinor))
KUVEL_RECORD(RefundableLineView, (lineId, name, quantityMilli, options, valueMinor))
KUVEL_RECORD(RefundableSale, (checkId, displayNumber, at, pickupName, totalMinor, charges, lines))
} // namespace kuvel::runtime

namespace kuvel::api {
namespace {

using KioskRuntime = runtime::KioskRuntime;

// Refusal when the kiosk has no hub link, so nothing was posted.
constexpr const char* kNoHub = "Mağaza sunucusuna bağlı değil; kaydedilemedi.";
// Refusal when the post failed and the hub's body had no message of its own.
constexpr const char* kSaveFailed = "Kaydedilemedi (internet bağlantısını kontrol edin).";

struct LogAsked {
  // Left out means false: all entries, not only problems.
  std::optional<bool> problemsOnly;
};
BOOST_DESCRIBE_STRUCT(LogAsked, (), (problemsOnly))

struct LogEntry {
  std::string occurredAt;
  std::string level;
  std::string message;
};
KUVEL_RECORD(LogEntry, (occurredAt, level, message))

struct LogView {
  std::vector<LogEntry> entries; // newest first
};
BOOST_DESCRIBE_STRUCT(LogView, (), (entries))

// Whether the kiosk and the store have a staff PIN; the PINs themselves never reach a screen.
struct OwnPin {
  // `own` is this kiosk's PIN and `store` is the store's; each is true only for a non-empty string
  // (see `ownForScreen`).
  bool own = false;
  bool store = false;
};
KUVEL_RECORD(OwnPin, (own, store))

struct OwnSettings {
  boost::json::value own;       // this kiosk's look, or null
  boost::json::value storeLook; // the store's look
  boost::json::array library;   // the store's uploaded pictures
  boost::json::object flow;     // each flow key but the PIN: {own, store}
  OwnPin pin;
};
KUVEL_RECORD(OwnSettings, (own, storeLook, library, flow, pin))

struct OwnEdit {
  boost::json::value look;  // null: the store's
  boost::json::object flow; // a flow key's value, null for the store's; a key left out keeps the kiosk's
};
BOOST_DESCRIBE_STRUCT(OwnEdit, (), (look, flow))

struct ImageUpload {
  std::string mime;
  std::string data; // base64
};
BOOST_DESCRIBE_STRUCT(ImageUpload, (), (mime, data))

struct UploadedImage {
  std::string url;
};
BOOST_DESCRIBE_STRUCT(UploadedImage, (), (url))

struct EditedProduct {
  std::string id;
  std::string name;
  // True when the session says the product is not available now.
  bool soldOut = false;
};
KUVEL_RECORD(EditedProduct, (id, name, soldOut))

struct EditedCategory {
  std::string id;
  std::string name;
  // True when the id is in the kiosk's `hiddenCategories` setting.
  bool hidden = false;
  std::vector<EditedProduct> products;
};
KUVEL_RECORD(EditedCategory, (id, name, hidden, products))

struct MenuEdit {
  std::vector<EditedCategory> categories;
};
BOOST_DESCRIBE_STRUCT(MenuEdit, (), (categories))

struct HiddenCategories {
  std::vector<std::string> categoryIds;
};
BOOST_DESCRIBE_STRUCT(HiddenCategories, (), (categoryIds))

struct AvailabilityEdit {
  std::string itemId;
  bool available = false;
};
BOOST_DESCRIBE_STRUCT(AvailabilityEdit, (), (itemId, available))

struct RefundableSales {
  std::vector<runtime::RefundableSale> sales;
};
BOOST_DESCRIBE_STRUCT(RefundableSales, (), (sales))

struct LinesAsked {
  std::string checkId;
  // Left out means the session's current business date.
  std::optional<std::string> businessDate;
  std::vector<std::string> lineIds;
};
BOOST_DESCRIBE_STRUCT(LinesAsked, (), (checkId, businessDate, lineIds))

struct LinesValue {
  std::int64_t amountMinor = 0;
};
BOOST_DESCRIBE_STRUCT(LinesValue, (), (amountMinor))

struct PavoReportsAsked {
  std::optional<bool> zOnly; // true
};
BOOST_DESCRIBE_STRUCT(PavoReportsAsked, (), (zOnly))

struct PavoReportList {
  std::vector<fiscal::PavoReport> reports; // newest first
};
BOOST_DESCRIBE_STRUCT(PavoReportList, (), (reports))

struct PavoReportAsked {
  // The Pavo report's id as `listReports` gave it.
  std::int64_t reportId = 0;
};
BOOST_DESCRIBE_STRUCT(PavoReportAsked, (), (reportId))

struct PavoSummaryRead {
  Nullable<fiscal::PavoReportSummary> summary; // null when the terminal gave none
};
BOOST_DESCRIBE_STRUCT(PavoSummaryRead, (), (summary))

struct PavoTerminalAsked {
  std::string host;
  std::optional<std::int64_t> port; // 4567
};
BOOST_DESCRIBE_STRUCT(PavoTerminalAsked, (), (host, port))

struct PavoModeAsked : PavoTerminalAsked {
  std::optional<bool> on; // true: unattended
};
BOOST_DESCRIBE_STRUCT(PavoModeAsked, (PavoTerminalAsked), (on))

struct PrinterNames {
  std::vector<std::string> printers;
};
BOOST_DESCRIBE_STRUCT(PrinterNames, (), (printers))

struct PrinterAsked {
  boost::json::value printer; // printer settings as the hardware settings hold them
};
BOOST_DESCRIBE_STRUCT(PrinterAsked, (), (printer))

// A refusal's text: the body's message, else `generic`.
std::string refusedText(const std::optional<HubAnswer>& answer, const char* generic) {
  // Any answer with a non-empty `message` string lends its text, whatever its status; no answer at
  // all, or no message, gives `generic`.
  if (answer) {
    if (auto message = textAt(answer->body, "message"); message && !message->empty()) return *message;
  }
  return generic;
}

OwnSettings ownForScreen(const json::object& body) {
  // `own` and `storeLook` start as JSON null and stay null when the body lacks them.
  OwnSettings view{nullptr, nullptr, {}, {}, {}};
  if (const auto* own = body.if_contains("own")) view.own = *own;
  if (const auto* look = body.if_contains("storeLook")) view.storeLook = *look;
  if (auto library = arrayAt(body, "library")) view.library = std::move(*library);
  const auto settings = objectAt(body, "settings").value_or(json::object{});
  // Every known flow key gets an entry; a key missing from `settings` reads as `{own: null, store:
  // null}`.
  for (const auto* key : runtime::kOwnFlowKeys) {
    const auto pair = objectAt(settings, key).value_or(json::object{{"own", nullptr}, {"store", nullptr}});
    // The PIN key is turned into two booleans and never copied into `flow`, so the PIN values
    // themselves do not reach the screen.
    if (std::string_view(key) == runtime::kStaffPinKey) {
      auto set = [&](const char* side) {
        const auto* value = pair.if_contains(side);
        return value && value->is_string() && !value->get_string().empty();
      };
      view.pin = {set("own"), set("store")};
    } else {
      view.flow[key] = pair;
    }
  }
  return view;
}

// GET /v1/kiosk/own's body, or the text to show.
void readOwn(KioskRuntime& k, std::function<void(std::variant<std::string, json::object>)> done) {
  // Without a hub link the text comes back at once and no request is made.
  if (!k.linked()) return done(std::string("Bu kiosk mağaza sunucusuna bağlı değil; görünüm ayarları mağaza sunucusu ve internet ile kaydedilir."));
  k.hub()("GET", "/v1/kiosk/own", "", [done = std::move(done)](std::optional<HubAnswer> answer) {
    // A missing answer, a status other than 200 or a non-object body all end in a text, the hub's
    // message when it sent one.
    if (!answer || answer->status != 200 || !answer->body.is_object()) return done(refusedText(answer, "Ayarlar okunamadı (internet bağlantısını kontrol edin)."));
    done(answer->body.get_object());
  });
}

// `done` gets null on success, else the text to show.
void postOwn(KioskRuntime& k, const json::object& body, std::function<void(std::optional<std::string> failure)> done) {
  if (!k.linked()) return done(std::string(kNoHub));
  k.hub()("POST", "/v1/kiosk/own", json::serialize(body), [done = std::move(done)](std::optional<HubAnswer> answer) {
    // Success is judged by `ok()`, not only status 200 as when reading.
    if (answer && answer->ok()) return done(std::nullopt);
    done(refusedText(answer, kSaveFailed));
  });
}

// Builds the same menu the kiosk shows for the session's service type, time, pricing and language,
// so staff edit what customers see.
std::vector<EditedCategory> editedCategories(KioskRuntime& k) {
  auto& session = k.session();
  const auto shown = session.display();
  const auto pricing = session.pricing();
  KioskMenuContext context{k.session().catalog()->storeId, session.serviceType, k.now(), pricing.isAvailable, {}, session.language, k.hubUrl()};
  const auto menu = kioskMenu(*shown, context);
  std::set<std::string, std::less<>> hidden;
  // Only string ids in the setting count; other values are skipped.
  for (const auto& id : k.settings().hiddenCategories)
    if (id.is_string()) hidden.emplace(id.as_string());
  std::vector<EditedCategory> categories;
  for (const auto& category : menu.categories) {
    EditedCategory edited{category.id, category.name, hidden.contains(category.id), {}};
    for (const auto& id : category.productIds) {
      const auto found = menu.products.find(id);
      // A product id the menu lists without a product entry is left out of its category.
      if (found != menu.products.end()) edited.products.push_back({id, found->second.name, !session.isAvailable(id)});
    }
    categories.push_back(std::move(edited));
  }
  return categories;
}

// Names come in menu order, joined by ", "; ids no shown category has are dropped, and with none
// left the text is "yok". Ids ["b", "a"] over categories a "Tatlı" then b "İçecek" give "Tatlı,
// İçecek".
std::string categoryNames(const std::vector<EditedCategory>& categories, const std::vector<std::string>& ids) {
  std::string names;
  for (const auto& category : categories) {
    if (std::find(ids.begin(), ids.end(), category.id) == ids.end()) continue;
    names += (names.empty() ? "" : ", ") + category.name;
  }
  return names.empty() ? "yok" : names;
}

std::shared_ptr<fiscal::PavoLink> pavoLinkFor(KioskRuntime& k, const PavoTerminalAsked& asked) {
  // The host is used as sent and a missing port is 4567; `pavoCheckRefusal` runs first and refuses
  // an empty host.
  return std::make_shared<fiscal::PavoLink>(fiscal::PavoTerminal{asked.host, static_cast<int>(asked.port.value_or(4567))}, k.hub());
}

// Why a Pavo check cannot run from the settings page; nothing when it can.
std::optional<std::string> pavoCheckRefusal(KioskRuntime& k, const PavoTerminalAsked& asked) {
  // A missing hub link is refused before the host is looked at.
  if (!k.linked()) return "Mağaza sunucusuna (hub) bağlı değil; Pavo yalnız hub üzerinden kullanılır.";
  if (asked.host.empty()) return "Pavo'nun IP adresini yazın.";
  return std::nullopt;
}

// "YYYY-MM-DD" of `at` in UTC.
std::string utcDate(TimePoint at) { return formatInstant(at).substr(0, 10); }

void addLogAndOwnMethods(const std::shared_ptr<KioskGate>& gate) {
  gate->staffOnly<LogAsked, Outcome<LogView>>("kiosk.logs", "reports", [](KioskRuntime& k, const LogAsked& asked, const Answer<Outcome<LogView>>& answer) {
    constexpr const char* unread = "Günlük okunamadı (mağaza sunucusu ya da internet yok). Kayıtlar kioskta tutuluyor, bağlantı gelince gönderilir.";
    if (!k.linked()) return answer(refusal(unread));
    // The scope is always DEVICE; `problemsOnly` goes as the text "true" or "false", false when
    // left out.
    const auto path = pathWithQuery("/v1/logs/view", {{"scope", std::string("DEVICE")}, {"problemsOnly", std::string(asked.problemsOnly.value_or(false) ? "true" : "false")}});
    // The kiosk's own entries go up first, so they are in the view.
    k.link()->kick([hub = k.hub(), path, answer, unread] {
      hub("GET", path, "", [answer, unread](std::optional<HubAnswer> read) {
      // A missing answer, a status other than 200 or a body without a `logs` array all give the
      // same refusal.
      const auto logs = read && read->status == 200 ? arrayAt(read->body, "logs") : std::nullopt;
      if (!logs) return answer(refusal(unread));
      LogView view;
      for (const auto& entry : *logs) {
        // Entries that are not objects are skipped; missing fields come through `textOr`.
        if (!entry.is_object()) continue;
        const auto& e = entry.get_object();
        view.entries.push_back({textOr(e, "occurredAt"), textOr(e, "level"), textOr(e, "message")});
      }
      answer(view);
      });
    });
  });
  gate->staffOnly<Empty, Outcome<OwnSettings>>("kiosk.own", "settings", [](KioskRuntime& k, const Empty&, const Answer<Outcome<OwnSettings>>& answer) {
    readOwn(k, [answer](std::variant<std::string, json::object> read) {
      // A failed read becomes a refusal with its text; a body is reshaped by `ownForScreen`.
      if (const auto* failure = std::get_if<std::string>(&read)) return answer(refusal(*failure));
      answer(ownForScreen(std::get<json::object>(read)));
    });
  });
  gate->staffOnly<OwnEdit, Outcome<Said>>("kiosk.saveOwn", "settings", [gate](KioskRuntime& k, const OwnEdit& edit, const Answer<Outcome<Said>>& answer) {
    // Every sent flow key must be one of `kOwnFlowKeys`; one unknown key refuses the whole edit
    // before anything is read or posted.
    for (const auto& [key, value] : edit.flow) {
      if (std::find_if(runtime::kOwnFlowKeys.begin(), runtime::kOwnFlowKeys.end(), [&](const char* known) { return key == known; }) == runtime::kOwnFlowKeys.end())
        return answer(refusal("Bu ayar kioskta değiştirilemez: " + std::string(key)));
    }
    // The store's values are read again now, so that "equal to the store's" is judged on fresh ones.
    readOwn(k, [&k, gate, edit, answer](std::variant<std::string, json::object> read) {
      if (const auto* failure = std::get_if<std::string>(&read)) return answer(refusal(*failure));
      const auto& loaded = std::get<json::object>(read);
      // A body without `storeLook` is treated as a null store look.
      const auto storeLook = loaded.if_contains("storeLook") ? loaded.at("storeLook") : json::value(nullptr);
      // The look and the settings sent are worked out by `ownLookToSave` and `ownSettingsToSave`
      // against the values just read, not the ones the screen had loaded.
      const json::object body{{"look", runtime::ownLookToSave(edit.look, storeLook)},
                              {"settings", runtime::ownSettingsToSave(objectAt(loaded, "settings").value_or(json::object{}), edit.flow)}};
      postOwn(k, body, [&k, gate, answer](std::optional<std::string> failure) {
        if (failure) return answer(refusal(*failure));
        // The save is logged with the staff member from the gate.
        k.log(LogLevel::Info, "Görünüm ve akış ayarları kaydedildi", {{"person", gate->who()}});
        // Kicking the link makes the kiosk pick up the saved settings now rather than on its next
        // round.
        if (auto* link = k.link()) link->kick();
        answer(Said{"Kaydedildi. Kiosk birkaç saniye içinde yeni ayarlarla açılır."});
      });
    });
  });
  gate->staffOnly<ImageUpload, Outcome<UploadedImage>>("kiosk.uploadImage", "settings", [](KioskRuntime& k, const ImageUpload& image, const Answer<Outcome<UploadedImage>>& answer) {
    constexpr const char* failed = "Görsel yüklenemedi (internet bağlantısını kontrol edin).";
    // Without a hub link the upload is refused with the same text as a failed upload.
    if (!k.linked()) return answer(refusal(failed));
    const json::object body{{"mime", image.mime}, {"data", image.data}};
    k.hub()("POST", "/v1/kiosk/own/image", json::serialize(body), [answer, failed](std::optional<HubAnswer> uploaded) {
      // The upload counts only when the answer is ok and carries a `url` text; otherwise the hub's
      // message, or the generic text, is shown.
      const auto url = uploaded && uploaded->ok() ? textAt(uploaded->body, "url") : std::nullopt;
      if (!url) return answer(refusal(refusedText(uploaded, failed)));
      answer(UploadedImage{*url});
    });
  });
}

void addMenuMethods(const std::shared_ptr<KioskGate>& gate) {
  gate->staffOnly<Empty, Outcome<MenuEdit>>("kiosk.menuEdit", "menu", [](KioskRuntime& k, const Empty&, const Answer<Outcome<MenuEdit>>& answer) {
    // The menu is built afresh on each call, with the current hidden and sold-out states.
    answer(MenuEdit{editedCategories(k)});
  });
  gate->staffOnly<HiddenCategories, Outcome<Said>>("kiosk.hideCategories", "menu", [gate](KioskRuntime& k, const HiddenCategories& asked, const Answer<Outcome<Said>>& answer) {
    // The ids on the menu now are what `hiddenCategoriesRefusal` checks the request against.
    const auto categories = editedCategories(k);
    std::vector<std::string> shown;
    for (const auto& category : categories) shown.push_back(category.id);
    if (auto refused = runtime::hiddenCategoriesRefusal(shown, asked.categoryIds)) return answer(refusal(*refused));
    json::array hidden(asked.categoryIds.begin(), asked.categoryIds.end());
    // An empty list is sent as null, which gives the setting back to the store's value rather than
    // storing an empty list.
    const json::object body{{"settings", json::object{{"kiosk.hidden_categories", hidden.empty() ? json::value(nullptr) : json::value(hidden)}}}};
    // The names are worked out before the post, from the same menu that was checked, and are
    // captured for the log line.
    postOwn(k, body, [&k, gate, answer, names = categoryNames(categories, asked.categoryIds)](std::optional<std::string> failure) {
      if (failure) return answer(refusal(*failure));
      k.log(LogLevel::Info, "Kiosk menüsü değişti: gizli kategoriler " + names + " · " + gate->who());
      if (auto* link = k.link()) link->kick();
      answer(Said{"Kaydedildi. Kiosk birkaç saniye içinde yeni menüyle açılır."});
    });
  });
  gate->staffOnly<AvailabilityEdit, Outcome<Said>>("kiosk.setAvailability", "menu", [gate](KioskRuntime& k, const AvailabilityEdit& edit, const Answer<Outcome<Said>>& answer) {
    // Only a product in the session's catalog can be changed; an unknown id is refused without
    // reaching the hub.
    const auto* product = k.session().catalog()->product(edit.itemId);
    if (!product) return answer(refusal("Ürün bulunamadı."));
    // The entry is made from the current time in the catalog's time zone.
    auto entry = runtime::soldOutEntry(edit.itemId, edit.available, k.now(), k.session().catalog()->timeZone);
    // `taken` false means the hub did not take the change, and nothing is logged.
    k.setAvailability(std::move(entry), [&k, gate, answer, name = product->name, available = edit.available](bool taken) {
      if (!taken) return answer(refusal("Hub'a ulaşılamadı; değiştirilemedi."));
      k.log(LogLevel::Info, name + (available ? " satışa açıldı" : " tükendi") + " · " + gate->who());
      // The sold-out message says the product is gone for the day at the counter and other kiosks
      // too.
      answer(Said{available ? name + " tekrar satışta." : name + " bugünlük tükendi (kasada ve diğer kiosklarda da)."});
    });
  });
}

void addRefundMethods(const std::shared_ptr<KioskGate>& gate) {
  gate->staffOnly<DayAsked, Outcome<RefundableSales>>("kiosk.refundables", "refund", [](KioskRuntime& k, const DayAsked& asked, const Answer<Outcome<RefundableSales>>& answer) {
    // Checks of the asked day, or the session's current business date when none is given.
    k.checksOf(asked.businessDate.value_or(k.session().businessDateNow()),
               [answer](std::vector<domain::Check> checks) { answer(RefundableSales{runtime::refundableSales(checks)}); });
  });
  gate->staffOnly<LinesAsked, Outcome<LinesValue>>("kiosk.refundValue", "refund", [](KioskRuntime& k, const LinesAsked& asked, const Answer<Outcome<LinesValue>>& answer) {
    // `asked` is copied into the callback, which runs after this handler returns.
    k.checksOf(asked.businessDate.value_or(k.session().businessDateNow()), [answer, asked](std::vector<domain::Check> checks) {
      const auto found = std::find_if(checks.begin(), checks.end(), [&](const domain::Check& c) { return c.id == asked.checkId; });
      if (found == checks.end()) return answer(refusal("Satış bulunamadı."));
      // The value of the chosen lines is worked out by `domain::refundValueOfLines` over the found
      // check.
      answer(LinesValue{domain::refundValueOfLines(*found, asked.lineIds)});
    });
  });
}

void addPavoMethods(const std::shared_ptr<KioskGate>& gate) {
  // Refusal for the Pavo methods that need the kiosk's own Pavo register.
  constexpr const char* notPavo = "Bu kioskun yazarkasası Pavo değil.";
  gate->staffOnly<PavoReportsAsked, Outcome<PavoReportList>>("kiosk.pavoReports", "reports", [notPavo](KioskRuntime& k, const PavoReportsAsked& asked, const Answer<Outcome<PavoReportList>>& answer) {
    auto* pavo = k.pavo();
    if (!pavo) return answer(refusal(notPavo));
    const auto now = k.now();
    // The list starts thirty days before now, by UTC date.
    const auto start = utcDate(now - std::chrono::hours(24 * 30));
    // Left out or true lists only Z reports; false lists every type.
    const auto type = asked.zOnly.value_or(true) ? std::optional<std::string>("Z") : std::nullopt;
    // Up to tomorrow by UTC: the register dates its reports by its own (Turkish) day, ahead of UTC.
    pavo->listReports(start, utcDate(now + std::chrono::hours(24)), type, [answer](domain::DeviceResult<std::vector<fiscal::PavoReport>> listed) {
      // A device failure becomes a refusal with its message.
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&listed)) return answer(refusal(failure->message));
      answer(PavoReportList{std::get<std::vector<fiscal::PavoReport>>(listed)});
    });
  });
  gate->staffOnly<PavoReportAsked, Outcome<PavoSummaryRead>>("kiosk.pavoSummary", "reports", [notPavo](KioskRuntime& k, const PavoReportAsked& asked, const Answer<Outcome<PavoSummaryRead>>& answer) {
    auto* pavo = k.pavo();
    if (!pavo) return answer(refusal(notPavo));
    pavo->reportSummary(asked.reportId, [answer](domain::DeviceResult<std::optional<fiscal::PavoReportSummary>> read) {
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&read)) return answer(refusal(failure->message));
      // A missing summary is passed on as null, not refused.
      answer(PavoSummaryRead{std::get<std::optional<fiscal::PavoReportSummary>>(read)});
    });
  });
  gate->staffOnly<PavoReportAsked, Outcome<Said>>("kiosk.pavoPrint", "reports", [gate, notPavo](KioskRuntime& k, const PavoReportAsked& asked, const Answer<Outcome<Said>>& answer) {
    auto* pavo = k.pavo();
    if (!pavo) return answer(refusal(notPavo));
    pavo->reportSummary(asked.reportId, [&k, gate, answer](domain::DeviceResult<std::optional<fiscal::PavoReportSummary>> read) {
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&read)) return answer(refusal(failure->message));
      const auto& summary = std::get<std::optional<fiscal::PavoReportSummary>>(read);
      // Printing, unlike reading the summary, needs one; without it the print is refused.
      if (!summary) return answer(refusal("Pavo bu raporun özetini vermedi."));
      // The report's name for the log, the type followed by the Z number when there is one: type
      // "Z" with number "42" gives "Z 42".
      const auto what = summary->report.type + (summary->report.zNo ? " " + *summary->report.zNo : std::string());
      k.printDoc(runtime::pavoReportDoc(*summary), "Yazarkasa raporu", [&k, gate, answer, what](printing::PrintOutcome printed) {
        // Only a printed report is logged; no printer has its own hint, and every other outcome is
        // told to look in the log.
        switch (printed) {
        case printing::PrintOutcome::PRINTED:
          k.log(LogLevel::Info, "Yazarkasa raporu yazdırıldı: " + what, {{"person", gate->who()}});
          return answer(Said{"Rapor yazıcıya gönderildi."});
        case printing::PrintOutcome::NO_PRINTER: return answer(refusal("Yazıcı tanımlı değil (Ayarlar → Fiş yazıcısı)."));
        default: return answer(refusal("Rapor yazdırılamadı; Günlük'e bakın."));
        }
      });
    });
  });
  gate->staffOnly<PavoTerminalAsked, Outcome<Said>>("kiosk.pavoPair", "settings", [](KioskRuntime& k, const PavoTerminalAsked& asked, const Answer<Outcome<Said>>& answer) {
    if (auto refused = pavoCheckRefusal(k, asked)) return answer(refusal(*refused));
    auto link = pavoLinkFor(k, asked);
    // The link is captured by its own callback so that it lives until the terminal answers.
    link->pair([link, answer](fiscal::PavoTextAnswer paired) { paired.ok ? answer(Said{"Eşleşti: " + paired.text}) : answer(refusal(paired.text)); });
  });
  gate->staffOnly<PavoTerminalAsked, Outcome<Said>>("kiosk.pavoPing", "settings", [](KioskRuntime& k, const PavoTerminalAsked& asked, const Answer<Outcome<Said>>& answer) {
    if (auto refused = pavoCheckRefusal(k, asked)) return answer(refusal(*refused));
    auto link = pavoLinkFor(k, asked);
    link->ping([link, answer](fiscal::PavoTextAnswer pinged) { pinged.ok ? answer(Said{pinged.text}) : answer(refusal(pinged.text)); });
  });
  gate->staffOnly<PavoModeAsked, Outcome<Said>>("kiosk.pavoKioskMode", "settings", [](KioskRuntime& k, const PavoModeAsked& asked, const Answer<Outcome<Said>>& answer) {
    if (auto refused = pavoCheckRefusal(k, asked)) return answer(refusal(*refused));
    auto link = pavoLinkFor(k, asked);
    // Left out means turning unattended mode on.
    link->setKioskMode(asked.on.value_or(true), [link, answer](fiscal::PavoTextAnswer set) { set.ok ? answer(Said{set.text}) : answer(refusal(set.text)); });
  });
}

void addHardwareMethods(const std::shared_ptr<KioskGate>& gate) {
  gate->staffOnly<Empty, Outcome<PrinterNames>>("kiosk.printers", "settings", [](KioskRuntime& k, const Empty&, const Answer<Outcome<PrinterNames>>& answer) {
    // A failed command or a non-array value answers an empty list, not a refusal; names that are
    // not strings are skipped.
    k.host().call("printers_list", {}, [answer](CommandOutcome listed) {
      PrinterNames names;
      if (listed.ok() && listed.value->is_array())
        for (const auto& name : listed.value->get_array())
          if (name.is_string()) names.printers.emplace_back(name.get_string());
      answer(names);
    });
  });
  gate->staffOnly<PrinterAsked, Outcome<Said>>("kiosk.testSlip", "settings", [](KioskRuntime& k, const PrinterAsked& asked, const Answer<Outcome<Said>>& answer) {
    const auto printer = printing::readPrinterSettings(asked.printer);
    // Settings that cannot be read, or a printer without a name, are refused before anything is
    // sent.
    if (!printer || printer->name.empty()) return answer(refusal("Önce bir yazıcı seçin."));
    const auto* catalog = k.session().catalog().get();
    // The store's name comes from the catalog's printing settings when it is a non-empty string,
    // else the slip reads "Deneme fişi".
    const auto* storeName = catalog && catalog->printing.is_object() ? catalog->printing.get_object().if_contains("storeName") : nullptr;
    const std::string store = storeName && storeName->is_string() && !storeName->get_string().empty() ? std::string(storeName->get_string()) : "Deneme fişi";
    runtime::printTestSlip(k.host(), *printer, store, [answer, name = printer->name](std::optional<std::string> error) {
      if (error) return answer(refusal("Gönderilemedi: " + *error));
      answer(Said{"Deneme fişi " + name + " yazıcısına gönderildi."});
    });
  });
  // Powering the PC off is a staff action: the core holds the session it needs.
  gate->staffOnly<Empty, Outcome<Empty>>("app.shutdown", "settings", [gate](KioskRuntime& k, const Empty&, const Answer<Outcome<Empty>>& answer) {
    // The shutdown is logged before the command is sent, so the entry exists even if the command
    // fails.
    k.log(LogLevel::Info, "Bilgisayar kapatılıyor · " + gate->who());
    k.host().call("shutdown_pc", {}, [answer](CommandOutcome outcome) {
      if (!outcome.ok()) return answer(refusal("Bilgisayar kapatılamadı: " + outcome.error));
      // A string value from the command is taken as an error text, even when the command itself
      // reported success.
      if (const auto* error = outcome.value->if_string()) return answer(refusal("Bilgisayar kapatılamadı: " + std::string(*error)));
      answer(Empty{});
    });
  });
}

} // namespace

// Registers the log and look, menu, refund, Pavo and hardware methods on the same gate, in that
// order.
void addKioskAreaMethods(const std::shared_ptr<KioskGate>& gate) {
  addLogAndOwnMethods(gate);
  addMenuMethods(gate);
  addRefundMethods(gate);
  addPavoMethods(gate);
  addHardwareMethods(gate);
}

} // namespace kuvel::api
