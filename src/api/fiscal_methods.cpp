/*
 * Registers the screen methods for the counter's fiscal devices on a `ScreenApi`. The strip
 * methods read and act on the sale runtime's `TsmPoller`. The setup methods build a new `TsmSetup`
 * over the hub sender for each call. The device methods cover the header badge, as a method and a
 * pushed topic, the Pavo terminal through a new `PavoLink` per call, and the summary report
 * through a `HubCaller`. Handlers answer later through their `Answer` callbacks, so each object a
 * reply still needs rides in a `shared_ptr` captured by that callback.
 */
#include "api/fiscal_methods.h"

#include "api/counter_methods.h"
#include "base/hub_route.h"
#include "base/turkish_text.h"
#include "fiscal/tsm_setup.h"
#include "fiscal/z_hub.h"

namespace json = boost::json;

namespace kuvel::api {
namespace {

using counter::withRuntime;

// Carries the notice's `ok` and `text` over unchanged, so a failed notice reaches the screen as a
// `Done` that is not ok, with the core's text.
Done notice(const fiscal::TsmNotice& notice) { return {notice.ok, notice.text}; }

// A terminal setup step: what the cashier reads, and on success what the hub answered.
struct SetupReply {
  bool ok = false;
  std::string message;
  // Set only on success, and only when the hub's data is a JSON object (see `setupReply`).
  std::optional<json::value> data;
};
KUVEL_RECORD(SetupReply, (ok, message, data))

SetupReply setupReply(const fiscal::TsmAnswer& answer) {
  // Starts without data; a failed answer never carries data to the screen, even when the hub sent
  // some.
  SetupReply reply{answer.ok, answer.message, std::nullopt};
  // A successful answer whose data is an array, a string or null also leaves `data` empty, so the
  // screen only ever sees an object here.
  if (answer.ok && answer.data.is_object()) reply.data = answer.data;
  return reply;
}

// An order on the terminal that is not paid yet.
struct StripWaiting {
  std::string checkId;
  std::string name;
  std::string status; // OPEN or LOCKED
  std::int64_t totalMinor = 0;
};
KUVEL_RECORD(StripWaiting, (checkId, name, status, totalMinor))

struct StripPaid {
  std::string checkId;
  std::string name;
  std::string payments; // "Kart 120,00 · Nakit 30,00"
  std::string receiptLine;
  std::int64_t totalMinor = 0;
  // Read from `poller.postponed(checkId)` when the strip is built.
  bool postponed = false;
  Nullable<std::string> failed; // why storing it failed, null when it did not
};
KUVEL_RECORD(StripPaid, (checkId, name, payments, receiptLine, totalMinor, postponed, failed))

// A payment the terminal took that no open check asked for.
struct StripExtra {
  std::string id;
  std::string checkId;
  std::string name;
  std::string source;
  Nullable<std::string> deviceSerial;
  Nullable<std::string> receiptNo;
  std::string payments;
  std::int64_t totalMinor = 0;
};
KUVEL_RECORD(StripExtra, (id, checkId, name, source, deviceSerial, receiptNo, payments, totalMinor))

struct StripConfirmation {
  std::string checkId;
  std::string name;
  std::string payments;
  std::string receiptLine;
};
KUVEL_RECORD(StripConfirmation, (checkId, name, payments, receiptLine))

// The wireless-terminal strip as the screen draws it; amounts in kuruş, texts as the core wrote them.
struct Strip {
  bool visible = false;
  std::string summary;
  std::vector<StripWaiting> waiting;
  std::vector<StripPaid> paid;
  std::vector<StripExtra> extras;
  Nullable<StripConfirmation> confirmation; // the paid order waiting for the cashier's confirmation
};
KUVEL_RECORD(Strip, (visible, summary, waiting, paid, extras, confirmation))

struct CheckNamed {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckNamed, (), (checkId))

struct ExtraResolution {
  std::string id;
  std::optional<std::string> note; // "Cihazda iade edildi" when left out
};
BOOST_DESCRIBE_STRUCT(ExtraResolution, (), (id, note))

Strip stripOf(const fiscal::TsmPoller& poller) {
  // One snapshot from the poller; the waiting, paid and extra lists below are all copied from it,
  // while `failed`, `postponed` and `confirmation` are asked of the poller directly.
  const auto& latest = poller.latest();
  // The three lists start empty and the confirmation null; the loops below fill them in the
  // poller's order.
  Strip strip{poller.visible(), poller.summary(), {}, {}, {}, std::nullopt};
  for (const auto& order : latest.waiting) strip.waiting.push_back({order.checkId, order.name, order.status, order.totalMinor});
  for (const auto& order : latest.paid) {
    // `failed()` is a map keyed by check id; a check with no entry gets a null `failed`, one with
    // an entry gets its text.
    const auto failed = poller.failed().find(order.checkId);
    // For a paid order the payments text and the total both come from what was read
    // (`order.read.totalMinor`), not from an order total as for waiting orders.
    strip.paid.push_back({order.checkId, order.name, fiscal::tsmPaymentsText(order.read, order.read.totalMinor), fiscal::tsmReceiptLine(order.read),
                          order.read.totalMinor, poller.postponed(order.checkId),
                          failed == poller.failed().end() ? Nullable<std::string>() : Nullable<std::string>(failed->second)});
  }
  // An extra's payments text is built against `extra.totalMinor`, the same value the record
  // carries as its total.
  for (const auto& extra : latest.extras)
    strip.extras.push_back({extra.id, extra.checkId, extra.name, extra.source, extra.deviceSerial, extra.receiptNo,
                            fiscal::tsmPaymentsText(extra.read, extra.totalMinor), extra.totalMinor});
  // Null unless the poller holds a paid order awaiting the cashier; then its text fields are built
  // the same way as a paid row.
  if (const auto order = poller.confirmation())
    strip.confirmation = StripConfirmation{order->checkId, order->name, fiscal::tsmPaymentsText(order->read, order->read.totalMinor),
                                           fiscal::tsmReceiptLine(order->read)};
  return strip;
}

// The refusal when there is a sale runtime but it has no terminal poller.
const char* const kNoStrip = "Bu cihazda yazarkasa şeridi yok.";

// A refusal as `Result` carries it: an `Outcome`'s refusal, or a `Done` that is not ok.
template <class Result> Result refusedAs(std::string message) { return Result(refusal(std::move(message))); }
// `Done` is not built from a refusal, so a refusal for a `Done` method goes through
// `Done::refused` instead.
template <> Done refusedAs<Done>(std::string message) { return Done::refused(std::move(message)); }

// The strip's action `act` on the counter's poller; the waiter has none.
template <class Result> void onStrip(runtime::Boot& boot, const Answer<Result>& answer, const std::function<void(fiscal::TsmPoller&)>& act) {
  // Checks in order: no sale runtime gives `kNotConfigured`, then no poller gives `kNoStrip`; only
  // with both does `act` run, and `act` must answer by itself.
  auto* runtime = boot.saleRuntime();
  if (!runtime) return answer(refusedAs<Result>(counter::kNotConfigured));
  auto* poller = runtime->tsmPoller();
  if (!poller) return answer(refusedAs<Result>(kNoStrip));
  act(*poller);
}

void addStripMethods(ScreenApi& api, runtime::Boot& boot) {
  // Answers the whole strip at once, built by `stripOf` from the poller's current state.
  api.method<Empty, Outcome<Strip>>("tsm.strip", [&boot](const Empty&, Answer<Outcome<Strip>> answer) {
    onStrip(boot, answer, [&](fiscal::TsmPoller& poller) { answer(stripOf(poller)); });
  });
  // An action on one paid or waiting order, named by its check.
  using OnCheck = std::function<void(fiscal::TsmPoller&, const std::string& checkId, const Answer<Done>&)>;
  // Registers one check-named method; `act` is captured by value because the registered handler
  // outlives this call, while `boot` is held by reference and so must outlive the api's methods.
  auto onCheck = [&api, &boot](const char* name, OnCheck act) {
    api.method<CheckNamed, Done>(name, [&boot, act](const CheckNamed& asked, Answer<Done> answer) {
      // An empty check id is an error rather than a refusal, and the poller is not touched.
      if (asked.checkId.empty()) return answer.error({"BAD_PARAMS", "Adisyon (checkId) eksik."});
      onStrip(boot, answer, [&](fiscal::TsmPoller& poller) { act(poller, asked.checkId, answer); });
    });
  };
  // `confirm` returns its notice at once, so the answer goes out in the same call.
  onCheck("tsm.confirm", [](fiscal::TsmPoller& poller, const std::string& checkId, const Answer<Done>& answer) { answer(notice(poller.confirm(checkId))); });
  onCheck("tsm.postpone", [](fiscal::TsmPoller& poller, const std::string& checkId, const Answer<Done>& answer) {
    // Postpone and retry return nothing here, so the method always answers done once the call
    // returns.
    poller.postpone(checkId);
    answer(Done::done());
  });
  onCheck("tsm.retry", [](fiscal::TsmPoller& poller, const std::string& checkId, const Answer<Done>& answer) {
    poller.retry(checkId);
    answer(Done::done());
  });
  onCheck("tsm.remove", [](fiscal::TsmPoller& poller, const std::string& checkId, const Answer<Done>& answer) {
    // Remove and withdraw answer only when the poller calls back; the answer is copied into that
    // callback so it still exists then.
    poller.remove(checkId, [answer](fiscal::TsmNotice n) { answer(notice(n)); });
  });
  onCheck("tsm.withdraw", [](fiscal::TsmPoller& poller, const std::string& checkId, const Answer<Done>& answer) {
    poller.withdraw(checkId, [answer](fiscal::TsmNotice n) { answer(notice(n)); });
  });
  api.method<ExtraResolution, Done>("tsm.resolveExtra", [&boot](const ExtraResolution& asked, Answer<Done> answer) {
    // The default note applies only when `note` is left out; a sent note is trimmed, so one of
    // only spaces becomes empty and is refused below.
    const std::string note(trimmed(asked.note.value_or("Cihazda iade edildi")));
    // The id is checked first: a missing id is an error, while a bad note is only a refusal.
    if (asked.id.empty()) return answer.error({"BAD_PARAMS", "Çift ödeme (id) eksik."});
    // The limit is counted by `characterCount`: a 200-character note passes, 201 is refused, and
    // the poller is never reached.
    if (note.empty() || characterCount(note) > 200) return answer(Done::refused("Açıklama 1–200 karakter olmalı."));
    onStrip(boot, answer, [&](fiscal::TsmPoller& poller) {
      poller.resolveExtra(asked.id, note, [answer](fiscal::TsmNotice n) { answer(notice(n)); });
    });
  });
}

// A terminal named by its `csn`; `terminalsOf` fills the missing name and send flag.
struct InposTerminal {
  std::string csn;
  std::optional<std::string> name;
  std::optional<bool> send; // true when left out
};
KUVEL_RECORD(InposTerminal, (csn, name, send))

struct InposTerminals {
  std::vector<InposTerminal> devices;
};
BOOST_DESCRIBE_STRUCT(InposTerminals, (), (devices))

struct PavoEntry {
  std::string serial;
  std::optional<std::string> name;
  std::optional<bool> send; // true when left out
};
KUVEL_RECORD(PavoEntry, (serial, name, send))

struct PavoEntries {
  std::vector<PavoEntry> terminals;
};
BOOST_DESCRIBE_STRUCT(PavoEntries, (), (terminals))

struct TerminalCsn {
  std::string csn;
};
BOOST_DESCRIBE_STRUCT(TerminalCsn, (), (csn))

struct PavoSerial {
  std::string serial;
};
BOOST_DESCRIBE_STRUCT(PavoSerial, (), (serial))

struct PavoAdded {
  std::string serial;
  std::optional<std::string> name;
  std::optional<std::string> apiKey;
};
BOOST_DESCRIBE_STRUCT(PavoAdded, (), (serial, name, apiKey))

// The terminals a setup page sends, each named by its serial.
template <class Terminal, class Entry> std::vector<Terminal> terminalsOf(const std::vector<Entry>& entries, std::string Entry::*key) {
  // `key` picks the member that names each entry (`csn` or `serial`), so one template serves both
  // setup pages.
  std::vector<Terminal> terminals;
  // A missing name becomes "" and a missing `send` becomes true: `{serial: "X"}` gives `{"X", "",
  // true}`.
  for (const auto& entry : entries) terminals.push_back({entry.*key, entry.name.value_or(""), entry.send.value_or(true)});
  return terminals;
}

// "{paired} / {count} cihaz eşleşmiş" over the answer of GET /v1/tsm/pavo.
std::string pavoListSummary(const json::value& list) {
  // A missing or non-array `terminals` counts as an empty list, giving "0 / 0 cihaz eşleşmiş".
  const auto terminals = arrayAt(list, "terminals").value_or(json::array());
  // Only `paired` that reads exactly true counts; false, missing or non-boolean values do not.
  // With three terminals and two paired the text is "2 / 3 cihaz eşleşmiş".
  const auto paired = std::count_if(terminals.begin(), terminals.end(), [](const json::value& t) { return booleanAt(t, "paired") == true; });
  return std::to_string(paired) + " / " + std::to_string(terminals.size()) + " cihaz eşleşmiş";
}

void addSetupMethods(ScreenApi& api, runtime::Boot& boot) {
  // Each call gets a new `TsmSetup` over the runtime's hub sender; `act` runs before `setup`
  // returns, and the `shared_ptr` held by the done callback keeps the setup alive until the hub
  // answers.
  auto setup = [&boot](const Answer<SetupReply>& answer, const std::function<void(fiscal::TsmSetup&, fiscal::TsmDone)>& act) {
    auto* runtime = boot.saleRuntime();
    // With no sale runtime the answer is a failed `SetupReply` with `kNotConfigured` and no data;
    // `act` never runs.
    if (!runtime) return answer(SetupReply{false, counter::kNotConfigured, std::nullopt});
    auto terminals = std::make_shared<fiscal::TsmSetup>(HubCaller(runtime->hubSend()));
    act(*terminals, [terminals, answer](fiscal::TsmAnswer answered) { answer(setupReply(answered)); });
  };
  // A list read from the hub, with its summary as the message.
  auto listed = [&api, setup](const char* name, void (fiscal::TsmSetup::*read)(fiscal::TsmDone), std::string (*summary)(const json::value&)) {
    // `read` is the `TsmSetup` member that fetches the list and `summary` turns its data into the
    // cashier's text.
    api.method<Empty, SetupReply>(name, [setup, read, summary](const Empty&, Answer<SetupReply> answer) {
      setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) {
        (s.*read)([done, summary](fiscal::TsmAnswer answered) {
          // The summary replaces the message only on success; a failure keeps the hub's own
          // message.
          if (answered.ok) answered.message = summary(answered.data);
          done(std::move(answered));
        });
      });
    });
  };
  // The `tsm.link` message comes from `fiscal::linkSummary` over the hub's data.
  listed("tsm.link", &fiscal::TsmSetup::link, fiscal::linkSummary);
  // The `tsm.pavoList` message is the paired count from `pavoListSummary`.
  listed("tsm.pavoList", &fiscal::TsmSetup::pavoTerminals, pavoListSummary);
  api.method<TerminalCsn, SetupReply>("tsm.pair", [setup](const TerminalCsn& asked, Answer<SetupReply> answer) {
    // Pairs the terminal named by `csn`; the hub's answer passes through `setupReply` unchanged.
    setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.setup(asked.csn, std::move(done)); });
  });
  api.method<InposTerminals, SetupReply>("tsm.saveDevices", [setup](const InposTerminals& asked, Answer<SetupReply> answer) {
    // The devices are converted before `setup` runs, so nothing is sent when there is no sale
    // runtime.
    const auto devices = terminalsOf<fiscal::InposDevice>(asked.devices, &InposTerminal::csn);
    setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.saveDevices(devices, std::move(done)); });
  });
  api.method<PavoAdded, SetupReply>("tsm.pavoAdd", [setup](const PavoAdded& asked, Answer<SetupReply> answer) {
    setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.addPavo(asked.serial, asked.name, asked.apiKey, std::move(done)); });
  });
  api.method<PavoSerial, SetupReply>("tsm.pavoCheck", [setup](const PavoSerial& asked, Answer<SetupReply> answer) {
    setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.checkPavo(asked.serial, std::move(done)); });
  });
  api.method<PavoEntries, SetupReply>("tsm.pavoSave", [setup](const PavoEntries& asked, Answer<SetupReply> answer) {
    // The entries are converted before `setup` runs, as with `tsm.saveDevices`.
    const auto terminals = terminalsOf<fiscal::PavoTerminalEntry>(asked.terminals, &PavoEntry::serial);
    setup(answer, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.savePavos(terminals, std::move(done)); });
  });
  api.method<PavoSerial, SetupReply>("tsm.pavoRemove", [setup](const PavoSerial& asked, Answer<SetupReply> answer) {
    // The serial is copied into the lambda, not referenced, because the removal callback below
    // uses it after this handler has returned.
    setup(answer, [serial = asked.serial](fiscal::TsmSetup& s, fiscal::TsmDone done) {
      s.removePavo(serial, [serial, done](fiscal::TsmAnswer answered) {
        // On success the message names the normalised serial when `normalPavoSerial` gives one,
        // else the serial as sent.
        if (answered.ok) answered.message = fiscal::normalPavoSerial(serial).value_or(serial) + " listeden çıkarıldı.";
        done(std::move(answered));
      });
    });
  });
}

// The header's badge of the wired register: its text, level and the tooltip's detail.
struct DeviceBadge {
  std::string text;
  fiscal::BadgeLevel level{};
  std::string tooltip;
};
KUVEL_RECORD(DeviceBadge, (text, level, tooltip))

struct DeviceBadgeData {
  Nullable<DeviceBadge> badge; // null before the device was first asked
};
KUVEL_RECORD(DeviceBadgeData, (badge))

Nullable<DeviceBadge> badgeOf(const std::optional<fiscal::FiscalBadge>& badge) {
  // Before the device was first asked the badge is absent, and the screen gets null.
  if (!badge) return std::nullopt;
  return DeviceBadge{badge->text, badge->level, badge->tooltip};
}

// The Pavo terminal named by `host` and `port`, else the one of the counter's PAVO_REST setting.
struct PavoAddress {
  std::optional<std::string> host;
  // No range check is made for the counter's setting; a port given with `host` must be 1 to 65535.
  std::optional<std::int64_t> port; // 4567 when left out
};
BOOST_DESCRIBE_STRUCT(PavoAddress, (), (host, port))

struct PavoState {
  bool paired = false;
  Nullable<std::string> serial;
  Nullable<std::string> lastSeenAt;
};
KUVEL_RECORD(PavoState, (paired, serial, lastSeenAt))

struct PavoPinged {
  std::string message;
};
KUVEL_RECORD(PavoPinged, (message))

struct PavoPaired {
  std::string serial;
  std::string message;
};
KUVEL_RECORD(PavoPaired, (serial, message))

std::optional<fiscal::PavoTerminal> pavoTerminal(runtime::SaleRuntime& runtime, const PavoAddress& address) {
  // A non-blank `host` wins over the counter's setting; a host of only spaces falls back to the
  // setting.
  if (address.host && !trimmed(*address.host).empty()) {
    const auto port = address.port.value_or(4567);
    // A bad explicit port gives no terminal, rather than falling back to the setting: port 70000
    // or 0 ends in the "address and port" refusal.
    if (port < 1 || port > 65535) return std::nullopt;
    return fiscal::PavoTerminal{std::string(trimmed(*address.host)), static_cast<int>(port)};
  }
  // With no counter config, no terminal can be derived.
  if (!runtime.config()) return std::nullopt;
  const auto setting = fiscal::readCounterFiscal(runtime.config()->get()["fiscal"]);
  // The setting is used only when its kind is `PAVO_REST` and it has a host; any other kind gives
  // no terminal.
  if (setting.kind != "PAVO_REST" || !setting.host) return std::nullopt;
  return fiscal::PavoTerminal{*setting.host, static_cast<int>(setting.port.value_or(4567))};
}

template <class Result>
void withPavo(runtime::Boot& boot, const PavoAddress& address, const Answer<Result>& answer, const std::function<void(std::shared_ptr<fiscal::PavoLink>)>& act) {
  // With no terminal the screen is asked for the address; otherwise each call gets a new
  // `PavoLink` over the runtime's hub sender.
  withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    const auto terminal = pavoTerminal(runtime, address);
    if (!terminal) return answer(refusal("Pavo'nun adresini ve portunu yazın."));
    // The link goes in a `shared_ptr` so that the reply callbacks below can keep it alive by
    // capturing `pavo`.
    act(std::make_shared<fiscal::PavoLink>(*terminal, runtime.hubSend()));
  });
}

struct SummaryAsked {
  std::string from; // YYYY-MM-DD
  std::optional<std::string> to; // `from` when left out
  std::optional<fiscal::ReportScope> scope; // DEVICE when left out
};
BOOST_DESCRIBE_STRUCT(SummaryAsked, (), (from, to, scope))

struct SummaryReport {
  json::object report; // as the hub answers it
};
KUVEL_RECORD(SummaryReport, (report))

void addDeviceMethods(ScreenApi& api, runtime::Boot& boot) {
  // Answers the current badge, null when the device was never asked.
  api.method<Empty, Outcome<DeviceBadgeData>>("fiscal.deviceBadge", [&boot](const Empty&, Answer<Outcome<DeviceBadgeData>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { answer(DeviceBadgeData{badgeOf(runtime.deviceBadge())}); });
  });
  // Every badge the sale runtime reports is pushed on the topic with the method's name, so the
  // screen gets the same shape either way; a pushed badge is never null.
  boot.saleEvents.deviceBadge = [push = api.topic<DeviceBadgeData>("fiscal.deviceBadge")](const fiscal::FiscalBadge& badge) { push({badgeOf(badge)}); };

  api.method<PavoAddress, Outcome<PavoState>>("pavo.status", [&boot](const PavoAddress& asked, Answer<Outcome<PavoState>> answer) {
    withPavo(boot, asked, answer, [answer](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->status([pavo, answer](std::optional<fiscal::PavoPairing> pairing) {
        // No pairing at all means the hub could not be reached; an unpaired terminal still arrives
        // as a state with `paired` false.
        if (!pairing) return answer(refusal("Mağaza sunucusuna ulaşılamadı."));
        answer(PavoState{pairing->paired, pairing->serial, pairing->lastSeenAt});
      });
    });
  });
  api.method<PavoAddress, Outcome<PavoPinged>>("pavo.ping", [&boot](const PavoAddress& asked, Answer<Outcome<PavoPinged>> answer) {
    withPavo(boot, asked, answer, [answer](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->ping([pavo, answer](fiscal::PavoTextAnswer pinged) {
        // On failure the terminal's text becomes the refusal; on success it is the message.
        if (!pinged.ok) return answer(refusal(pinged.text));
        answer(PavoPinged{pinged.text});
      });
    });
  });
  api.method<PavoAddress, Outcome<PavoPaired>>("pavo.pair", [&boot](const PavoAddress& asked, Answer<Outcome<PavoPaired>> answer) {
    withPavo(boot, asked, answer, [answer](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->pair([pavo, answer](fiscal::PavoTextAnswer paired) {
        if (!paired.ok) return answer(refusal(paired.text));
        // On success the text is taken as the serial, and the message repeats it after "Pavo
        // eşleşti: ".
        answer(PavoPaired{paired.text, "Pavo eşleşti: " + paired.text});
      });
    });
  });

  api.method<SummaryAsked, Outcome<SummaryReport>>("reports.summary", [&boot](const SummaryAsked& asked, Answer<Outcome<SummaryReport>> answer) {
    // The hub checks the dates and answers a refusal in Turkish.
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // The caller is shared so that the report callback keeps it alive until the hub answers.
      auto hub = std::make_shared<HubCaller>(runtime.hubSend());
      // A missing `to` makes it a one-day report on `from`; a missing scope means DEVICE.
      fiscal::fetchSummaryReport(*hub, asked.from, asked.to.value_or(asked.from), asked.scope.value_or(fiscal::ReportScope::DEVICE),
                                 [hub, answer](HubResult<json::object> read) {
                                   if (const auto* report = read.value()) return answer(SummaryReport{*report});
                                   // The hub's own refusal message is shown when there is one;
                                   // with no refusal (no answer at all) the text says the store
                                   // server was not reached.
                                   answer(refusal(read.refusal() ? read.refusal()->message : "Rapor okunamadı; mağaza sunucusuna ulaşılamadı."));
                                 });
    });
  });
}

} // namespace

// Registers the strip, setup, device and bridge methods, in that order, on the same api and boot.
void addFiscalMethods(ScreenApi& api, runtime::Boot& boot) {
  addStripMethods(api, boot);
  addSetupMethods(api, boot);
  addDeviceMethods(api, boot);
  fiscal_methods::addBridgeMethods(api, boot);
}

} // namespace kuvel::api
