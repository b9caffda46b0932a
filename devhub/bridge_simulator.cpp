/*
 * Simulates an HTTP bridge to a cash register for tests. Each request must carry the scripted
 * bearer token, then is routed by path; sales follow a queue of scripted steps, and the last
 * sale's outcome is kept so a repeated approved transaction gets its stored result again. Answers
 * can be held in held_ and sent later through releaseHeld, which lets tests hang info, reports or
 * a sale. Receipt and Z numbers are counters kept across requests, and script_ alters what info,
 * sale, last-transaction and reports return.
 */
#include "devhub/bridge_simulator.h"

#include "base/turkish_text.h"
#include "devhub/answers.h"

#include <boost/json/parse.hpp>

namespace kuvel::devhub {
namespace json = boost::json;

namespace {

// Gives 0 for a missing member, a non-object body or a value not stored as int64, such as 12.5.
std::int64_t integerIn(const json::value& body, const char* name) {
  const auto* o = body.if_object();
  const auto* value = o ? o->if_contains(name) : nullptr;
  return value && value->is_int64() ? value->as_int64() : 0;
}

// The register's approval of a sale request: totals and tenders as asked.
json::object approval(const json::value& request, std::int64_t receiptNo, std::int64_t zNo, const json::array& acquirers) {
  // Tenders are summed by type: anything other than CASH or MEAL_CARD counts as card.
  std::int64_t cash = 0, card = 0, mealCard = 0;
  json::array usedAcquirers;
  if (const auto* payments = request.as_object().if_contains("payments"); payments && payments->is_array())
    for (const auto& p : payments->as_array()) {
      const std::string type = textOf(p, "type");
      const std::int64_t amount = integerIn(p, "amount");
      if (type == "CASH") cash += amount;
      else if (type == "MEAL_CARD") mealCard += amount;
      else card += amount;
      // A CARD payment adds the first configured acquirer only while none is recorded, but a
      // payment's own acquirer is always appended; two CARD payments without one and acquirers [A,
      // B] give [A].
      if (type == "CARD" && !acquirers.empty() && usedAcquirers.empty()) usedAcquirers.push_back(acquirers.front());
      if (const auto* acquirer = p.as_object().if_contains("acquirer")) usedAcquirers.push_back(*acquirer);
    }
  // TotalAmount echoes the request's expectedTotal, not the tender sum, and TotalVat is always 0.
  return json::object{{"Outcome", "APPROVED"},
                      {"TransactionId", textOf(request, "transactionId")},
                      {"ReceiptNo", receiptNo},
                      {"ZNo", zNo},
                      {"EruNo", 1},
                      {"TotalAmount", integerIn(request, "expectedTotal")},
                      {"Acquirers", std::move(usedAcquirers)},
                      {"Message", "Onaylandı"},
                      {"PaidCash", cash},
                      {"PaidCard", card},
                      {"PaidMealCard", mealCard},
                      {"TotalVat", 0}};
}

} // namespace

// last_ starts with a null id, which no string transactionId equals, so the first sale is never
// taken as a repeat; the server's handler captures this, so the simulator must outlive the
// server's requests.
BridgeSimulator::BridgeSimulator(boost::asio::io_context& io)
    : last_(json::object{{"TransactionId", nullptr}, {"State", "NOT_FOUND"}}),
      config_{{"Gmp3Address", "192.168.1.20"}, {"Gmp3Port", 59000}, {"EcrSerialNo", "AV0000012345"}, {"FooterLines", json::array{}},
              {"LocalAddresses", json::array{"192.168.1.20"}}},
      server_(io, [this](ServerRequest request, HttpServer::Respond respond) { handle(std::move(request), std::move(respond)); }) {}

// Moving the list out first means answers held while releasing go into the fresh list rather than
// the one being walked; clear() puts the moved-from vector in a known empty state.
void BridgeSimulator::releaseHeld() {
  auto held = std::move(held_);
  held_.clear();
  for (auto& answer : held) answer();
}

void BridgeSimulator::hold(ServerResponse answer, HttpServer::Respond respond) {
  held_.push_back([answer = std::move(answer), respond = std::move(respond)] { respond(answer); });
}

void BridgeSimulator::handle(ServerRequest request, HttpServer::Respond respond) {
  // HTTP drops the space after "Bearer" when the token is empty.
  if (trimmed(request.header("authorization")) != trimmed("Bearer " + script_.token))
    return respond(refusal(401, "UNAUTHORIZED", "Geçersiz anahtar"));
  // An empty body counts as an empty object so GET routes pass the check; parse errors land in ec
  // instead of throwing.
  boost::system::error_code ec;
  const json::value body = request.body.empty() ? json::value(json::object()) : json::parse(request.body, ec);
  if (ec || !body.is_object()) return respond(refusal(400, "BAD_REQUEST", "Gövde JSON nesnesi değil"));
  const std::string path = pathOf(request.target);
  const bool post = request.method == "POST";

  if (path == "/info" && !post) {
    // The info answer is built now and only sent later, so it shows the state at request time, not
    // at release.
    if (script_.infoHangs) return hold(info(), std::move(respond));
    return respond(info());
  }
  if (path == "/sale" && post) {
    return sale(body, std::move(respond));
  }
  // For browser tests, which cannot reach the script: the next sale waits, and the wait ends.
  if (path == "/dev/hold-next-sale" && post) {
    // HANG is appended after any steps already queued, so it affects the next sale only when the
    // queue is empty.
    script_.saleSteps.push_back(BridgeSaleStep::HANG);
    return respond(jsonAnswer(200, json::object{{"ok", true}}));
  }
  if (path == "/dev/held" && !post) return respond(jsonAnswer(200, json::object{{"held", held_.size()}}));
  if (path == "/dev/release" && post) {
    // Counted before releasing, since releaseHeld empties held_.
    const auto released = held_.size();
    releaseHeld();
    return respond(jsonAnswer(200, json::object{{"released", released}}));
  }
  if (path == "/last-transaction" && !post) return respond(lastTransaction());
  // Report routes ignore the method; with reportsHang the answer is built, and its counters
  // changed, before it is held.
  if ((path == "/x-report" || path == "/z-report" || path == "/report") && script_.reportsHang)
    return hold(report(request.target), std::move(respond));
  if (path == "/x-report" || path == "/z-report" || path == "/report") return respond(report(request.target));
  if (path == "/config") {
    if (!post) return respond(jsonAnswer(200, config_));
    // Only these four keys can change; LocalAddresses cannot, and keys absent from the body keep
    // their values.
    for (const char* name : {"Gmp3Address", "Gmp3Port", "EcrSerialNo", "FooterLines"})
      if (const auto* value = body.as_object().if_contains(name)) config_[name] = *value;
    return respond(jsonAnswer(200, json::object{{"saved", true}}));
  }
  if (path == "/sections")
    return respond(jsonAnswer(200, json::object{{"sections", json::array{json::object{{"No", 1}, {"Name", "Yemek"}, {"VatRateBp", 1000}},
                                                                         json::object{{"No", 2}, {"Name", "Alkollü içecek"}, {"VatRateBp", 2000}},
                                                                         json::object{{"No", 3}, {"Name", "Genel"}, {"VatRateBp", 2000}}}}}));
  if (path == "/printers") return respond(jsonAnswer(200, json::object{{"printers", json::array{"Fiş Yazıcısı"}}, {"defaultPrinter", "Fiş Yazıcısı"}}));
  if (path == "/print" || path == "/card-app" || path == "/eru-copy") return respond(jsonAnswer(200, json::object{{"ok", true}}));
  if (path == "/fiscal-memory") return respond(jsonAnswer(200, json::object{{"Text", "MALİ HAFIZA RAPORU"}}));
  respond(refusal(404, "NOT_FOUND", "Böyle bir yol yok"));
}

ServerResponse BridgeSimulator::info() const {
  return jsonAnswer(200, json::object{{"Connected", script_.connected},
                                      {"PaperOk", script_.paperOk},
                                      {"SaleState", saleRunning_ ? "InposSaleInProgress" : "InposSaleIdle"},
                                      {"EcrState", script_.zReportRequired ? "InposEcrZReportRequired" : "InposEcrIdle"},
                                      {"Message", script_.message},
                                      {"SerialNo", script_.serialNo},
                                      {"DeviceAddress", "192.168.1.30"},
                                      {"Simulated", true},
                                      {"LibraryVersion", "devhub-bridge 1"},
                                      {"Acquirers", script_.acquirers},
                                      {"MaxItemNameLength", script_.maxItemNameLength}});
}

void BridgeSimulator::sale(const json::value& body, HttpServer::Respond respond) {
  sales_.push_back(body);
  const std::string transactionId = textOf(body, "transactionId");
  const auto& last = last_.as_object();
  // Recorded in sales_ even when a repeat. The repeat check comes before the busy check, so an
  // approved transaction sent again gets its stored result even while another sale is held,
  // without a new receipt number or a step being taken.
  if (last.at("TransactionId") == json::value(transactionId) && last.at("State") == "APPROVED")
    return respond(jsonAnswer(200, last.at("Result"))); // the same sale again is not charged twice
  if (saleRunning_)
    return respond(jsonAnswer(422, json::object{{"message", "Yazarkasada başka bir satış sürüyor."}, {"error", "BUSY"}, {"ecrError", "SALE_IN_PROGRESS"}}));
  if (!script_.connected) return respond(jsonAnswer(422, json::object{{"message", "Yazarkasa bağlı değil."}, {"error", "ECR_OFFLINE"}}));

  // Every sale that passes the checks above takes one step; an empty queue approves.
  const BridgeSaleStep step = script_.saleSteps.empty() ? BridgeSaleStep::APPROVE : script_.saleSteps.front();
  if (!script_.saleSteps.empty()) script_.saleSteps.pop_front();
  switch (step) {
  case BridgeSaleStep::DECLINE: {
    json::object result{{"Outcome", "DECLINED"}, {"TransactionId", transactionId}, {"Message", "Kart reddedildi"}};
    last_ = json::object{{"TransactionId", transactionId}, {"State", "DECLINED"}, {"Result", result}};
    return respond(jsonAnswer(200, result));
  }
  // REFUSE, SERVER_ERROR and NOT_JSON leave last_ unchanged.
  case BridgeSaleStep::REFUSE:
    return respond(jsonAnswer(422, json::object{{"message", "Kısım tanımlı değil"}, {"error", "ECR_ERROR"}, {"ecrError", "SECTION_UNDEFINED"},
                                        {"ecrErrorDetail", "0x2C"}}));
  case BridgeSaleStep::SERVER_ERROR: return respond(jsonAnswer(500, json::object{{"error", "INTERNAL"}, {"message", "Köprü iç hatası"}}));
  case BridgeSaleStep::NOT_JSON: {
    ServerResponse page;
    page.contentType = "text/html";
    page.body = "<html><body>Bad gateway</body></html>";
    return respond(std::move(page));
  }
  case BridgeSaleStep::APPROVE:
  case BridgeSaleStep::HANG: break;
  }
  // HANG also takes a receipt number and records the sale as approved at once, so last-transaction
  // reports it approved while its answer is still held.
  json::object result = approval(body, ++receiptNo_, zNo_, script_.acquirers);
  last_ = json::object{{"TransactionId", transactionId}, {"State", "APPROVED"}, {"Result", result}};
  if (step == BridgeSaleStep::APPROVE) return respond(jsonAnswer(200, result));
  // Until release, other sales get BUSY and info reports a sale in progress.
  saleRunning_ = true;
  held_.push_back([this, result, respond = std::move(respond)] {
    saleRunning_ = false;
    respond(jsonAnswer(200, result));
  });
}

ServerResponse BridgeSimulator::lastTransaction() const {
  // Any scripted status other than 200 becomes a refusal with that status.
  if (script_.lastTransactionStatus != 200) return refusal(script_.lastTransactionStatus, "ECR_ERROR", "Son işlem okunamadı");
  return jsonAnswer(200, last_);
}

ServerResponse BridgeSimulator::report(std::string_view target) {
  const std::string path = pathOf(target);
  if (path == "/x-report") {
    ++xReports_;
    return jsonAnswer(200, json::object{{"ok", true}});
  }
  if (path == "/z-report") {
    // The answer carries the current Z number before the increment, so a report numbered N is
    // followed by N+1; receiptNo_ is not reset.
    json::object answer{{"ZNo", zNo_}, {"Data", json::object{{"receipts", receiptNo_}}}};
    ++zNo_;
    script_.zReportRequired = false;
    return jsonAnswer(200, answer);
  }
  const auto kind = queryValue(target, "kind");
  if (kind == "X") return jsonAnswer(200, json::object{{"Text", ""}, {"ZNo", zNo_}});
  const std::int64_t z = integerParam(target, "z", 0);
  // A missing or unknown kind is refused; Z needs an already issued number, so with zNo_ at 7 only
  // 1 to 6 are found.
  if (kind != "Z" || z < 1 || z >= zNo_) return refusal(404, "NO_REPORT", "Bu Z raporu yazarkasada yok");
  return jsonAnswer(200, json::object{{"Text", "Z RAPORU " + std::to_string(z)}, {"ZNo", z}});
}

} // namespace kuvel::devhub
