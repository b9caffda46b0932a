/*
 * Handles the two POST print routes: /v1/print builds a slip of a given type from hub data, and
 * /v1/print/raw takes ready bytes from the caller. A slip request is checked against the rules for
 * its type. If it names a check, the check is rebuilt from the store. A printer is then chosen,
 * the slip's record is rendered to bytes, and the job is recorded. A raw request is size-checked,
 * base64-decoded, sent to a printer and recorded under the caller's key, so a repeated key is
 * reported as a duplicate.
 */
#include "devhub/services_print_jobs.h"

#include "devhub/answers.h"
#include "devhub/services_checks.h"
#include "devhub/services_limits.h"
#include "devhub/services_printing.h"

#include "base/base64.h"
#include "base/ids.h"
#include "base/instant.h"
#include "printing/print_error.h"
#include "printing/render_slip.h"
#include "printing/slip_data.h"
#include "printing/slip_types.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Cap on decoded raw bytes: 1024 * 1024 = 1,048,576.
constexpr std::size_t maxRawBytes = 1024 * 1024;
const char* const checkNotOnHub = "Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin.";

// Null-safe: a missing member, or one that is not a string, is not a date.
bool isDate(const json::value* value) { return value && value->is_string() && fields::isDateText(value->get_string()); }

ServerResponse noPrinter() { return refusal(409, "NO_PRINTER", "Bu cihaza atanmış yazıcı yok."); }

// The fields each slip type needs, with their limits; the message when they are not right.
std::optional<std::string> slipBodyFault(printing::SlipType type, const json::value& body) {
  using fields::member;
  // These two shared checks apply to every slip type except KITCHEN_TICKET, whose case ignores
  // printerId and reprint.
  const bool printerOk = fields::isOptionalText(member(body, "printerId"), 64);
  const bool reprintOk = fields::absent(member(body, "reprint")) || fields::isBool(member(body, "reprint"));
  switch (type) {
  case printing::SlipType::ORDER_SLIP:
    // checkId is required for ORDER_SLIP, CASH_QR_SLIP and KITCHEN_TICKET, so printSlip always has
    // a check when it builds their data.
    if (fields::isText(member(body, "checkId"), 1, 64) && printerOk && reprintOk) return std::nullopt;
    return "Adisyon fişi için adisyon numarası (checkId) gerekli.";
  case printing::SlipType::CASH_QR_SLIP:
    if (fields::isText(member(body, "checkId"), 1, 64) && fields::isText(member(body, "qrToken"), 1, 2000) && printerOk && reprintOk) return std::nullopt;
    return "Kasada öde fişi için adisyon ve QR kodu gerekli.";
  case printing::SlipType::KITCHEN_TICKET:
    if (fields::isText(member(body, "checkId"), 1, 64) && fields::isText(member(body, "ticketId"), 1, 64)) return std::nullopt;
    return "Mutfak fişi için adisyon ve fiş numarası gerekli.";
  // Every option except businessDate may be absent; a present option must carry one of the listed
  // values.
  case printing::SlipType::DAY_END_REPORT: {
    const auto* scope = member(body, "scope");
    const auto* toDate = member(body, "toDate");
    if (isDate(member(body, "businessDate")) && (fields::absent(scope) || fields::isOneOf(scope, {"DEVICE", "STORE"})) &&
        fields::isOptionalText(member(body, "zReportId"), 64) &&
        (fields::absent(member(body, "kind")) || fields::isOneOf(member(body, "kind"), {"DAY_END", "SALES"})) &&
        (fields::absent(member(body, "report")) || fields::isOneOf(member(body, "report"), {"SUMMARY", "SALES", "PRODUCTS", "AREAS", "COURIERS", "PLATFORMS", "Z"})) &&
        (fields::absent(toDate) || isDate(toDate)) &&
        (fields::absent(member(body, "detail")) || fields::isOneOf(member(body, "detail"), {"SUMMARY", "DETAILED"})) &&
        fields::isOptionalText(member(body, "deviceName"), 80) && printerOk) {
      return std::nullopt;
    }
    return "Gün sonu raporu için iş günü (YYYY-AA-GG) ve geçerli rapor seçenekleri gerekli.";
  }
  case printing::SlipType::ACCOUNT_COLLECTION: {
    const auto* data = member(body, "data");
    const auto* account = data ? member(*data, "account") : nullptr;
    const auto* cashier = data ? member(*data, "cashier") : nullptr;
    // collectionId must be exactly 36 characters and amountMinor at least 1. balanceMinor may be
    // any int64, including negative. code, title and documentNo may be empty strings.
    if (fields::isText(member(body, "collectionId"), 36, 36) && data && data->is_object() && account && account->is_object() &&
        fields::isText(member(*account, "code"), 0, 40) && fields::isText(member(*account, "title"), 0, 200) &&
        fields::isOptionalText(member(*account, "taxNumber"), 20) && fields::isInt(member(*data, "amountMinor"), 1, INT64_MAX) &&
        fields::isOneOf(member(*data, "method"), {"CASH", "CARD"}) && fields::isText(member(*data, "documentNo"), 0, 40) &&
        fields::isInt(member(*data, "balanceMinor"), INT64_MIN, INT64_MAX) && (fields::absent(cashier) || fields::isText(cashier, 0, 80)) && printerOk) {
      return std::nullopt;
    }
    return "Cari tahsilat makbuzu bilgileri eksik ya da geçersiz.";
  }
  // Any other slip type is refused, which printSlip turns into a 400.
  default: return "Bu fiş türü hub üzerinden basılmaz.";
  }
}

// Quantities are held in thousandths, so whole amounts stay integers in the JSON: 2000 gives 2,
// while 1500 gives 1.5 as a double.
json::value quantity(std::int64_t milli) {
  if (milli % 1000 == 0) return milli / 1000;
  return static_cast<double>(milli) / 1000.0;
}

// A kitchen ticket's record: the check's header and the ticket's lines with their options.
json::object kitchenTicketData(const domain::Check& check, const domain::KitchenTicket& ticket, const printing::PrintContext& context,
                               const std::string& stationName) {
  json::array items;
  // A ticket line id with no matching check line is skipped rather than failing the ticket.
  for (const auto& lineId : ticket.lineIds) {
    const auto line = std::find_if(check.lines.begin(), check.lines.end(), [&](const auto& l) { return l.id == lineId; });
    if (line == check.lines.end()) continue;
    json::array modifiers;
    // A line's modifiers are its ACTIVE child lines, named in the order they appear in
    // check.lines.
    for (const auto& child : check.lines) {
      if (child.parentLineId == line->id && child.status == LineStatus::ACTIVE) modifiers.emplace_back(child.name);
    }
    items.push_back({{"qty", quantity(line->quantityMilli)}, {"name", line->name}, {"from", nullptr}, {"modifiers", std::move(modifiers)},
                     {"note", line->note ? json::value(*line->note) : json::value(nullptr)}});
  }
  // If the ticket's round is not found, "round" is written as null.
  const auto round = std::find_if(check.rounds.begin(), check.rounds.end(), [&](const auto& r) { return r.id == ticket.roundId; });
  const auto table = context.tableName(check.tableId);
  // Tickets printed through this route are always marked as reprints, and "from" and "platform"
  // are left null.
  return {{"displayNumber", check.displayNumber},
          {"pickupName", check.pickupName ? json::value(*check.pickupName) : json::value(nullptr)},
          {"service", printing::serviceSlipLabel(check.serviceType)},
          {"channel", printing::channelLabel(check.channel)},
          {"platform", nullptr},
          {"table", table ? json::value(*table) : json::value(nullptr)},
          {"checkNote", check.tableNote ? json::value(*check.tableNote) : json::value(nullptr)},
          {"station", stationName},
          {"round", round == check.rounds.end() ? json::value(nullptr) : json::value(round->roundNo)},
          {"at", ticket.createdAt},
          {"reprint", true},
          {"items", std::move(items)}};
}

// When the station has no row, its id is printed as its name.
std::string stationName(SqliteDb& db, const std::string& stationId) {
  SqliteStatement read(db, "SELECT name FROM printing_stations WHERE id = ?");
  read.bind(1, stationId);
  return read.step() ? read.text(0) : stationId;
}

} // namespace

PrintJobsArea::PrintJobsArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {}

std::optional<ServerResponse> PrintJobsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  // Other methods and paths return nullopt, so the request stays unanswered here.
  if (request.method != "POST") return std::nullopt;
  const auto path = pathOf(request.target);
  if (path == "/v1/print") return printSlip(device, body);
  if (path == "/v1/print/raw") return printRaw(device, body);
  return std::nullopt;
}

ServerResponse PrintJobsArea::printSlip(const Device& device, const json::value& body) {
  const auto type = parseEnum<printing::SlipType>(textOf(body, "slipType"));
  if (!type) return refusal(400, "BAD_REQUEST", "Fiş türü geçersiz.");
  if (const auto fault = slipBodyFault(*type, body)) return refusal(400, "BAD_REQUEST", *fault);
  auto& db = store_.db();

  std::optional<domain::Check> check;
  // If any slip type carries a checkId, the check must exist on the hub, or the request gets a 404
  // before printing.
  if (const auto checkId = textOf(body, "checkId"); !checkId.empty()) {
    auto checks = rebuildChecks(store_);
    const auto found = checks.find(checkId);
    if (found == checks.end()) return refusal(404, "CHECK_NOT_FOUND", checkNotOnHub);
    check = std::move(found->second);
  }
  const domain::KitchenTicket* ticket = nullptr;
  // The body check has already required checkId for this type, so `check` is set before it is
  // dereferenced here.
  if (*type == printing::SlipType::KITCHEN_TICKET) {
    const auto ticketId = textOf(body, "ticketId");
    const auto found = std::find_if(check->tickets.begin(), check->tickets.end(), [&](const auto& t) { return t.id == ticketId; });
    if (found == check->tickets.end()) return refusal(404, "TICKET_NOT_FOUND", "Mutfak fişi adisyonda bulunamadı.");
    ticket = &*found;
  }

  // The printer is chosen in this order: an explicit printerId, which must be active or the
  // request gets a 409; else the ticket's station printer; else the device's own printer.
  std::optional<HubPrinter> printer;
  if (const auto chosen = textOf(body, "printerId"); !chosen.empty()) {
    printer = activePrinter(db, chosen);
    if (!printer) return refusal(409, "NO_PRINTER", "Seçilen yazıcı bulunamadı ya da kullanılmıyor.");
  } else if (ticket) {
    printer = printerOfStation(db, ticket->stationId);
  }
  // This also covers a kitchen ticket whose station has no printer.
  if (!printer) printer = printerOfDevice(db, device.deviceId);
  if (!printer) return noPrinter();

  const auto store = storePrinting(store_);
  auto context = printing::buildPrintContext(store);
  const auto now = clock_.now();
  printing::Bytes bytes;
  // A PrintError from building the record or rendering it becomes a 422, and no job is recorded.
  try {
    std::optional<json::object> data;
    switch (*type) {
    case printing::SlipType::ORDER_SLIP: data = printing::buildReceiptData(*check, context, now); break;
    case printing::SlipType::CASH_QR_SLIP: data = printing::buildCashQrData(*check, context, textOf(body, "qrToken")); break;
    case printing::SlipType::KITCHEN_TICKET: data = kitchenTicketData(*check, *ticket, context, stationName(db, ticket->stationId)); break;
    case printing::SlipType::ACCOUNT_COLLECTION: {
      // slipBodyFault has already checked these members, so `at` finds each one.
      const auto& given = body.at("data");
      const auto& account = given.at("account");
      data = json::object{{"store", store.storeName},
                          {"code", account.at("code")},
                          {"title", account.at("title")},
                          {"taxNumber", account.as_object().if_contains("taxNumber") ? account.at("taxNumber") : json::value(nullptr)},
                          {"amount", given.at("amountMinor")},
                          {"method", printing::paymentLabelOf(textOf(given, "method"))},
                          {"documentNo", given.at("documentNo")},
                          {"balance", given.at("balanceMinor")},
                          {"cashier", given.as_object().if_contains("cashier") ? given.at("cashier") : json::value(nullptr)},
                          {"at", formatInstant(now)}};
      break;
    }
    // With no data, `bytes` stays empty, but the job below is still recorded.
    default: break; // the day-end report waits for the hub's day reports; the job is kept without bytes
    }
    if (data) bytes = printing::renderSlipBytes(store, *type, *data, printer->target).escpos;
  } catch (const printing::PrintError& failed) {
    return refusal(422, "TEMPLATE_ERROR", std::string("Fiş tasarımı hatalı: ") + failed.what());
  }
  // Each slip job gets a new id, so sending the same slip twice records two jobs, unlike the keyed
  // raw route.
  recordPrintJob(db, newId(), device.deviceId, std::string(printing::slipTypeName(*type)), printer->id, bytes, now);
  return jsonAnswer(200, json::object{{"printed", true}, {"printerId", printer->id}});
}

ServerResponse PrintJobsArea::printRaw(const Device& device, const json::value& body) {
  const auto* data = fields::member(body, "data");
  // key, label and a string data field are required; printerId, when present, is limited to 64
  // characters.
  if (!fields::isText(fields::member(body, "key"), 1, 128) || !fields::isText(fields::member(body, "label"), 1, 120) || !data || !data->is_string() ||
      !fields::isOptionalText(fields::member(body, "printerId"), 64)) {
    return refusal(400, "BAD_REQUEST", "Yazdırma isteği eksik: iş anahtarı, etiket ve veri gerekli.");
  }
  // Rejects oversized input before decoding. 1 MiB in base64 is (349,525 + 1) * 4 = 1,398,104
  // characters, and the limit allows 1,024 more, giving 1,399,128.
  if (data->get_string().size() > (maxRawBytes / 3 + 1) * 4 + 1024) return refusal(400, "BAD_REQUEST", "Yazdırılacak veri en fazla 1 MB olabilir.");
  const auto bytes = base64Decode(data->get_string());
  // An undecodable, empty or oversized result is refused as a 400.
  if (!bytes || bytes->empty() || bytes->size() > maxRawBytes) return refusal(400, "BAD_REQUEST", "Yazdırılacak veri okunamadı (base64 bekleniyor).");
  auto& db = store_.db();
  const auto chosen = textOf(body, "printerId");
  // Unlike printSlip, an unknown chosen printer falls into the same NO_PRINTER answer as a device
  // with no printer.
  const auto printer = chosen.empty() ? printerOfDevice(db, device.deviceId) : activePrinter(db, chosen);
  if (!printer) return noPrinter();
  // A job sent again under the same key (a retry) is not printed twice.
  const bool fresh = recordPrintJob(db, textOf(body, "key"), device.deviceId, textOf(body, "label"), printer->id, *bytes, clock_.now());
  // A duplicate still answers 200 with printed true, and duplicate tells the caller the key was
  // already recorded.
  return jsonAnswer(200, json::object{{"printed", true}, {"duplicate", !fresh}});
}

} // namespace kuvel::devhub
