/*
 * Turns slip, raw print and printer-setup requests into hub posts, each one after local checks.
 * For slips, print visits the SlipPrint variant with SlipBody. The overload for the held
 * alternative both builds the JSON body and records problems in print's own RequestCheck. The body
 * is built either way and dropped on refusal. The setup routes check only a few required members
 * and pass absent optional texts through textOrNull.
 */
#include "sync/hub_api_printing.h"

#include "sync/hub_api_checks.h"

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Each slip's body and its checks.
struct SlipBody {
  // A reference to the caller's check, so problems found while building the body are seen by
  // refused after std::visit returns.
  RequestCheck& check;

  json::object operator()(const OrderSlipPrint& slip) const {
    // printerId and reprint go in through putIfGiven.
    check.text(slip.checkId, 1, 64, "Adisyon").textIfGiven(slip.printerId, 0, 64, "Yazıcı");
    json::object body{{"slipType", "ORDER_SLIP"}, {"checkId", slip.checkId}};
    putIfGiven(body, "printerId", slip.printerId);
    putIfGiven(body, "reprint", slip.reprint);
    return body;
  }

  json::object operator()(const CashQrSlipPrint& slip) const {
    // The QR token may be up to 2000 characters, far longer than the other texts here.
    check.text(slip.checkId, 1, 64, "Adisyon").text(slip.qrToken, 1, 2000, "QR kodu").textIfGiven(slip.printerId, 0, 64, "Yazıcı");
    json::object body{{"slipType", "CASH_QR_SLIP"}, {"checkId", slip.checkId}, {"qrToken", slip.qrToken}};
    putIfGiven(body, "printerId", slip.printerId);
    putIfGiven(body, "reprint", slip.reprint);
    return body;
  }

  json::object operator()(const KitchenTicketPrint& slip) const {
    // Kitchen tickets carry no printer or reprint choice; the body holds only checkId and
    // ticketId.
    check.text(slip.checkId, 1, 64, "Adisyon").text(slip.ticketId, 1, 64, "Mutfak fişi");
    return {{"slipType", "KITCHEN_TICKET"}, {"checkId", slip.checkId}, {"ticketId", slip.ticketId}};
  }

  json::object operator()(const DayEndReportPrint& slip) const {
    // Only businessDate is required. Every other report field is checked and sent only when given.
    check.date(slip.businessDate, "İş günü")
        .textIfGiven(slip.zReportId, 0, 64, "Z raporu")
        .oneOfIfGiven(slip.kind, {"DAY_END", "SALES"}, "Rapor türü")
        .oneOfIfGiven(slip.report, {"SUMMARY", "SALES", "PRODUCTS", "AREAS", "COURIERS", "PLATFORMS", "Z"}, "Rapor")
        .dateIfGiven(slip.toDate, "Bitiş günü")
        .oneOfIfGiven(slip.detail, {"SUMMARY", "DETAILED"}, "Ayrıntı")
        .textIfGiven(slip.deviceName, 0, 80, "Cihaz adı")
        .textIfGiven(slip.printerId, 0, 64, "Yazıcı");
    // scope is always sent, as the text scopeName gives for it.
    json::object body{{"slipType", "DAY_END_REPORT"}, {"businessDate", slip.businessDate}, {"scope", scopeName(slip.scope)}};
    putIfGiven(body, "zReportId", slip.zReportId);
    putIfGiven(body, "kind", slip.kind);
    putIfGiven(body, "report", slip.report);
    putIfGiven(body, "toDate", slip.toDate);
    putIfGiven(body, "detail", slip.detail);
    putIfGiven(body, "deviceName", slip.deviceName);
    putIfGiven(body, "printerId", slip.printerId);
    return body;
  }

  json::object operator()(const AccountCollectionPrint& slip) const {
    // Code, title and document number may be empty, since their minimum is 0. The amount only has
    // to be at least 1, and balanceMinor is sent without a check.
    check.uuid(slip.collectionId, "Tahsilat")
        .text(slip.accountCode, 0, 40, "Cari kodu")
        .text(slip.accountTitle, 0, 200, "Cari unvanı")
        .textIfGiven(slip.accountTaxNumber, 0, 20, "Vergi numarası")
        .integer(slip.amountMinor, 1, INT64_MAX, "Tutar")
        .oneOf(slip.method, {"CASH", "CARD"}, "Ödeme şekli")
        .text(slip.documentNo, 0, 40, "Belge numarası")
        .textIfGiven(slip.cashier, 0, 80, "Kasiyer")
        .textIfGiven(slip.printerId, 0, 64, "Yazıcı");
    // The account sits inside data, and data sits in the body beside collectionId.
    const json::object account{{"code", slip.accountCode}, {"title", slip.accountTitle}, {"taxNumber", textOrNull(slip.accountTaxNumber)}};
    const json::object data{{"account", account},         {"amountMinor", slip.amountMinor},   {"method", slip.method},
                            {"documentNo", slip.documentNo}, {"balanceMinor", slip.balanceMinor}, {"cashier", textOrNull(slip.cashier)}};
    json::object body{{"slipType", "ACCOUNT_COLLECTION"}, {"collectionId", slip.collectionId}, {"data", data}};
    putIfGiven(body, "printerId", slip.printerId);
    return body;
  }
};

} // namespace

void PrintingApi::print(const SlipPrint& slip, HubDone<Accepted> done) {
  RequestCheck check;
  // std::visit calls the SlipBody overload that matches the alternative held in slip.
  auto body = std::visit(SlipBody{check}, slip);
  if (check.refused(done)) return;
  hub_.post<Accepted>("/v1/print", body, acceptAny, std::move(done));
}

void PrintingApi::printRaw(const RawPrint& job, HubDone<Accepted> done) {
  RequestCheck check;
  // key and base64Data must not be empty; label is sent unchecked.
  check.require(!job.key.empty(), "Yazdırma işinin anahtarı yok.").require(!job.base64Data.empty(), "Yazdırılacak bir şey yok.").textIfGiven(job.printerId, 0, 64, "Yazıcı");
  if (check.refused(done)) return;
  json::object body{{"key", job.key}, {"data", job.base64Data}, {"label", job.label}};
  putIfGiven(body, "printerId", job.printerId);
  hub_.post<Accepted>("/v1/print/raw", body, acceptAny, std::move(done));
}

void PrintingApi::setup(HubDone<json::object> done) { hub_.get<json::object>("/v1/printing/setup", wholeObject, std::move(done)); }

void PrintingApi::savePrinter(const json::object& printer, HubDone<Accepted> done) {
  RequestCheck check;
  // The object is put into a json::value so that textAt can read its members.
  const json::value record = printer;
  // Only name and host are checked; the rest of the record is sent as given under printer.
  check.text(textAt(record, "name").value_or(""), 1, 60, "Yazıcı adı").require(!textAt(record, "host").value_or("").empty(), "Yazıcının IP adresini yazın.");
  if (check.refused(done)) return;
  hub_.post<Accepted>("/v1/printing/printers", json::object{{"printer", printer}}, acceptAny, std::move(done));
}

void PrintingApi::setStationPrinters(const StationPrinters& choice, HubDone<Accepted> done) {
  RequestCheck check;
  // A fallback printer without a primary is refused, while a primary alone, or neither, passes.
  // For example, an absent primary with a fallback set gives "Yedek yazıcı için önce ana yazıcıyı
  // seçin.".
  check.require(!choice.stationId.empty(), "İstasyon seçin.").require(choice.primaryPrinterId || !choice.fallbackPrinterId, "Yedek yazıcı için önce ana yazıcıyı seçin.");
  if (check.refused(done)) return;
  const json::object body{{"stationId", choice.stationId},
                          {"primaryPrinterId", textOrNull(choice.primaryPrinterId)},
                          {"fallbackPrinterId", textOrNull(choice.fallbackPrinterId)}};
  hub_.post<Accepted>("/v1/printing/stations", body, acceptAny, std::move(done));
}

void PrintingApi::saveStation(const KitchenStation& station, HubDone<Accepted> done) {
  RequestCheck check;
  check.trimmedText(station.name, 2, 40, "İstasyon adı")
      .oneOf(station.stationType, {"PREP", "EXPO"}, "İstasyon türü")
      .oneOfIfGiven(station.outputMode, {"BOTH", "SCREEN", "PRINTER"}, "Çıktı şekli");
  if (check.refused(done)) return;
  // The route ids are sent as a JSON array of the same strings.
  json::array routeIds(station.routeIds.begin(), station.routeIds.end());
  // A station without an id is sent with id as textOrNull gives it.
  json::object body{{"id", textOrNull(station.id)}, {"name", station.name}, {"stationType", station.stationType}, {"routeIds", std::move(routeIds)}};
  putIfGiven(body, "outputMode", station.outputMode);
  putIfGiven(body, "readyOnPrint", station.readyOnPrint);
  hub_.post<Accepted>("/v1/printing/station", body, acceptAny, std::move(done));
}

void PrintingApi::removeStation(const std::string& id, HubDone<Accepted> done) {
  RequestCheck check;
  if (check.require(!id.empty(), "İstasyon seçin.").refused(done)) return;
  hub_.post<Accepted>("/v1/printing/station/remove", json::object{{"id", id}}, acceptAny, std::move(done));
}

void PrintingApi::routeKitchenGroup(const std::string& routeId, const std::optional<std::string>& target, HubDone<Accepted> done) {
  RequestCheck check;
  if (check.require(!routeId.empty(), "Mutfak grubu seçin.").refused(done)) return;
  // An absent target is sent as textOrNull gives it.
  hub_.post<Accepted>("/v1/printing/route", json::object{{"routeId", routeId}, {"target", textOrNull(target)}}, acceptAny, std::move(done));
}

void PrintingApi::charsetTest(const std::string& host, std::int64_t port, std::int64_t paperWidthMm, HubDone<Accepted> done) {
  RequestCheck check;
  // The paper width is compared as decimal text: 80 becomes "80" and passes, while 76 is refused
  // with "Kâğıt genişliği geçersiz.". The port must be from 1 to 65535.
  check.require(!host.empty(), "Yazıcının IP adresini yazın.").integer(port, 1, 65535, "Port").oneOf(std::to_string(paperWidthMm), {"58", "72", "80"}, "Kâğıt genişliği");
  if (check.refused(done)) return;
  hub_.post<Accepted>("/v1/printing/charset-test", json::object{{"host", host}, {"port", port}, {"paperWidthMm", paperWidthMm}}, acceptAny,
                      std::move(done));
}

void PrintingApi::templates(HubDone<json::array> done) {
  hub_.get<json::array>("/v1/printing/templates", arrayNamed("templates"), std::move(done));
}

void PrintingApi::saveTemplate(const std::string& templateType, const std::optional<std::string>& body, HubDone<Accepted> done) {
  RequestCheck check;
  if (check.require(!templateType.empty(), "Fiş türü seçin.").refused(done)) return;
  // Only the template type is required; an absent body is sent as textOrNull gives it.
  hub_.post<Accepted>("/v1/printing/templates", json::object{{"templateType", templateType}, {"body", textOrNull(body)}}, acceptAny, std::move(done));
}

} // namespace kuvel::sync
