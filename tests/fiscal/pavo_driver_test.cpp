// The Pavo driver's flows over a scripted hub: what it sends, in which order, and what it makes of
// refusals, lost answers and error codes.
#include "fiscal/pavo_driver.h"
#include "support/map_host.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace kuvel;
using namespace kuvel::fiscal;
namespace json = boost::json;
using domain::DeviceFailure;
using domain::DeviceResult;
using domain::FiscalSaleResult;

namespace {

// The storage key under which the driver keeps its last order number; ScriptedHub reads it at
// every call.
constexpr const char* kKey = "pavo:lastOrderNo";

// The hub as the driver meets it: each call answered from a queue per method (a clean empty
// envelope when none is queued), everything recorded.
struct ScriptedHub {
  // storedOrderNo is read from the host's disk at send time. This lets tests prove that the number
  // was written before the terminal was asked.
  struct Sent {
    std::string method;
    json::object input;
    std::optional<std::string> storedOrderNo; // what the disk held when the call went out
  };
  test::MapHost* disk = nullptr;
  // Answers wait per method in FIFO order. A queued nullopt reaches the driver as a hub that could
  // not be reached.
  std::map<std::string, std::deque<std::optional<HubAnswer>>> answers;
  std::vector<Sent> sent;

  // Queues a 200 answer in the terminal's envelope, with Data parsed from JSON text. Pass "null"
  // as data when only the error fields matter.
  void answer(const std::string& method, const std::string& data, bool hasError = false, int code = 0, const std::string& message = "") {
    answers[method].push_back(HubAnswer{200, json::object{{"HasError", hasError}, {"ErrorCode", code}, {"Message", message}, {"Data", json::parse(data)}}});
  }
  // Queues a bare HTTP status and body with no envelope, standing for the hub's own refusals.
  void refuse(const std::string& method, int status, json::value body) { answers[method].push_back(HubAnswer{status, std::move(body)}); }

  // Calls on the Pavo call path are keyed by the method named in the body, and any other path by
  // the path itself. The body must parse to a JSON object. The answer is delivered synchronously,
  // inside the send call.
  HubSend send() {
    return [this](const std::string&, const std::string& path, const std::string& body, HubAnswered done) {
      const auto request = json::parse(body).as_object();
      const std::string method = path == "/v1/fiscal/pavo/call" ? std::string(request.at("method").as_string()) : path;
      std::optional<std::string> stored;
      if (disk && disk->disk.contains(kKey)) stored = disk->disk.at(kKey);
      sent.push_back({method, request.contains("input") ? request.at("input").as_object() : json::object(), stored});
      auto& queue = answers[method];
      // With nothing queued, the answer is a clean envelope with an empty Data object, so a test
      // queues only the answers it cares about.
      if (queue.empty()) return done(HubAnswer{200, json::object{{"HasError", false}, {"ErrorCode", 0}, {"Message", ""}, {"Data", json::object()}}});
      auto next = std::move(queue.front());
      queue.pop_front();
      done(std::move(next));
    };
  }

  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (const auto& s : sent) out.push_back(s.method);
    return out;
  }
};

// Member order matters. hub is declared before link because link is built from hub.send(), which
// captures the hub's address, and host comes before storage, which wraps it.
struct Fixture {
  test::MapHost host;
  KeyValueStore storage{host};
  SimulatedTime time{TimePoint{std::chrono::seconds{1'772'400'000}}};
  ScriptedHub hub;
  PavoLink link{{"192.168.1.60", 4567}, hub.send()};
  std::vector<PavoDocument> documents;
  std::unique_ptr<PavoDriver> driver;

  // The storage is loaded and the host settled before the driver is built. The document receiver
  // throws on purpose, so tests can see that its failure does not undo a sale.
  explicit Fixture(PavoDriverOptions options = {}) {
    hub.disk = &host;
    storage.load([] {});
    host.settle();
    options.onDocument = [this](const PavoDocument& d) {
      documents.push_back(d);
      throw std::runtime_error("printer offline"); // the receiver's failure stays its own
    };
    driver = std::make_unique<PavoDriver>(link, storage, time, std::move(options));
  }

  // Starts a callback-style call, settles the host, and throws if no result has arrived. This
  // turns a driver that never answers into a test error instead of a silent pass.
  template <class T, class Call> DeviceResult<T> run(Call call) {
    std::optional<DeviceResult<T>> result;
    call([&](DeviceResult<T> r) { result = std::move(r); });
    host.settle();
    if (!result) throw std::runtime_error("no answer");
    return std::move(*result);
  }
  DeviceResult<FiscalSaleResult> sale(domain::FiscalSaleRequest request) {
    return run<FiscalSaleResult>([&](auto done) { driver->sale(std::move(request), done); });
  }
  DeviceResult<FiscalSaleResult> refund(domain::FiscalRefundRequest request) {
    return run<FiscalSaleResult>([&](auto done) { driver->refund(std::move(request), done); });
  }
};

// One Lahmacun line at 10 %, where the unit price, line total, cash payment and expected total all
// equal amount (4500 minor by default).
domain::FiscalSaleRequest cashSale(const std::string& id, std::int64_t amount = 4500) {
  domain::FiscalSaleRequest r;
  r.transactionId = id;
  domain::SaleLine line;
  line.name = "Lahmacun";
  line.quantityMilli = 1000;
  line.unitPriceMinor = amount;
  line.totalMinor = amount;
  line.taxRateBp = 1000;
  r.lines = {line};
  r.payments = {{PaymentType::CASH, std::nullopt, amount}};
  r.expectedTotalMinor = amount;
  return r;
}

// A paid sale for order tx-1 as the terminal reports it, in major units (45 for 4500 minor), with
// receipt number FIS1 and terminal serial PAV1.
constexpr const char* kPaid = R"({"OrderNo":"tx-1","SaleNumber":"S1","StatusId":6,"TotalPrice":45,"TerminalSerialNo":"PAV1",
  "FinancialDocuments":[{"InvoiceNo":"FIS1"}],"AddedPayments":[{"PaymentTypeId":1,"StatusId":2,"Amount":45}],
  "CustomerReceiptImage":"Y3VzdG9tZXI=","MerchantReceiptImage":"bWVyY2hhbnQ="})";

// A sale of a Lahmacun (45 ₺) and two Ayran (2 × 10 ₺) as the terminal keeps it.
std::string returnable(const std::string& lahmacunLeft = "45") {
  // The Lahmacun's ReturnableAmount is a parameter so tests can shrink what is left to return.
  // Items 3101 and 3102 and payment 3150 are the ids that refund requests must point back to.
  return R"({"Id":31,"AddedSaleItems":[
      {"Id":3101,"Name":"Lahmacun","ItemQuantity":1,"ReturnableQuantity":1,"UnitPriceAmount":45,"TotalPriceAmount":45,"ReturnableAmount":)" +
         lahmacunLeft + R"(,"VATRate":10,"TaxGroupId":2},
      {"Id":3102,"SaleId":31,"Name":"Ayran","ItemQuantity":2,"ReturnableQuantity":2,"UnitPriceAmount":10,"TotalPriceAmount":20,"ReturnableAmount":20}],
    "AddedPayments":[{"Id":3150,"PaymentMediatorId":1,"Amount":65,"VoidableAmount":65}]})";
}

// Each row is a name, a quantity in thousandths and a total in minor units. The unit price is
// derived as total × 1000 / quantity, so Ayran 2000 over 2000 gives 1000, and a row's quantity
// must not be zero. The whole total is paid back in cash.
domain::FiscalRefundRequest refundOf(std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> rows) {
  domain::FiscalRefundRequest r;
  r.transactionId = "refund-1";
  r.originalTransactionId = "tx-1";
  r.originalReceiptNo = "FIS1";
  std::int64_t total = 0;
  for (const auto& [name, quantityMilli, totalMinor] : rows) {
    domain::SaleLine line;
    line.name = name;
    line.quantityMilli = quantityMilli;
    line.totalMinor = totalMinor;
    line.unitPriceMinor = totalMinor * 1000 / quantityMilli;
    line.taxRateBp = 1000;
    r.lines.push_back(line);
    total += totalMinor;
  }
  r.payments = {{PaymentType::CASH, std::nullopt, total}};
  return r;
}

// A DeviceFailure becomes FAIL plus its message; otherwise the result is the outcome, with the
// message after a colon when one is present.
std::string outcomeText(const DeviceResult<FiscalSaleResult>& result) {
  if (const auto* failed = std::get_if<DeviceFailure>(&result)) return "FAIL: " + failed->message;
  const auto& r = std::get<FiscalSaleResult>(result);
  return r.outcome + (r.message ? ": " + *r.message : "");
}

} // namespace

// With printing left to the app, both print flags go out false, image output is on at 58 mm, and
// the receipt images come back through onDocument.
TEST(PavoDriver, TheOrderNumberIsOnDiskBeforeTheTerminalIsCalled) {
  Fixture f({.printOn = PavoPrintOn::APP});
  f.hub.answer("CompleteSale", kPaid);
  const auto result = f.sale(cashSale("tx-1"));
  ASSERT_EQ(f.hub.sent.size(), 1u);
  EXPECT_EQ(f.hub.sent[0].storedOrderNo, "tx-1");
  EXPECT_EQ(outcomeText(result), "APPROVED");
  EXPECT_EQ(f.driver->serial(), "PAV1");
  ASSERT_EQ(f.documents.size(), 1u) << "a failing receiver does not undo the sale";
  EXPECT_EQ(f.documents[0].customerPng, "Y3VzdG9tZXI=");
  EXPECT_EQ(f.documents[0].merchantPng, "bWVyY2hhbnQ=");
  EXPECT_EQ(f.documents[0].widthMm, 58);
  EXPECT_EQ(f.hub.sent[0].input.at("Sale").at("ReceiptInformation"),
            (json::object{{"ReceiptWidth", "58mm"}, {"PrintCustomerReceipt", false}, {"PrintMerchantReceipt", false}, {"ReceiptImageEnabled", true}}));

  // A new driver (after a restart) asks the terminal about that same sale.
  PavoDriver restarted(f.link, f.storage, f.time);
  // The restarted driver gets no options and shares only the storage, so the tx-1 it asks about
  // can only come from the stored order number.
  f.hub.answer("GetSaleResult", kPaid);
  const auto last = f.run<domain::LastTransaction>([&](auto done) { restarted.queryLastTransaction(done); });
  EXPECT_EQ(f.hub.sent.back().input.at("Sale").at("OrderNo"), "tx-1");
  EXPECT_EQ(std::get<domain::LastTransaction>(last).state, "APPROVED");
  EXPECT_EQ(std::get<domain::LastTransaction>(last).result->receiptNo, "FIS1");
}

// When the order number cannot be written, the sale is cancelled before any call, and the message
// quotes the write error.
TEST(PavoDriver, AFailedWriteStopsTheSaleBeforeTheTerminal) {
  Fixture f;
  f.host.failWrites = true;
  EXPECT_EQ(outcomeText(f.sale(cashSale("tx-1"))), "CANCELLED: Pavo satışı başlatılamadı: işlem numarası kaydedilemedi (disk full).");
  EXPECT_TRUE(f.hub.sent.empty());
}

// A 0 % tax line is refused by the driver itself, before anything reaches the hub.
TEST(PavoDriver, ARefusedRequestIsNeverSent) {
  Fixture f;
  auto request = cashSale("tx-1");
  request.lines[0].taxRateBp = 0;
  EXPECT_EQ(outcomeText(f.sale(request)), "CANCELLED: Pavo'da %0 KDV grubu tanımlı değil (%0 ürüne istisna kodu gerekir).");
  EXPECT_TRUE(f.hub.sent.empty());
}

// The test expects a CompleteSale refusal with code 129 to be followed by GetSaleResult. The
// earlier sale's result is then returned as approved, with its receipt number.
TEST(PavoDriver, AUsedOrderNumberAnswersWithTheEarlierSale) {
  Fixture f;
  f.hub.answer("CompleteSale", "null", true, 129, "Sipariş numarası kullanılmış");
  f.hub.answer("GetSaleResult", kPaid);
  const auto result = f.sale(cashSale("tx-1"));
  EXPECT_EQ(f.hub.methods(), (std::vector<std::string>{"CompleteSale", "GetSaleResult"}));
  EXPECT_EQ(outcomeText(result), "APPROVED");
  EXPECT_EQ(std::get<FiscalSaleResult>(result).receiptNo, "FIS1");
}

// As these cases show, 409 and 400 cancel using the body's message or error field, or a fixed text
// when the body has neither. 502 and 503 fail, quoting the status when there is no message, and no
// answer at all also fails. A link whose hub was cleared fails before sending anything.
TEST(PavoDriver, TheHubsAnswersBecomeEnvelopesOrFailures) {
  struct Case {
    std::optional<HubAnswer> answer;
    std::string outcome;
  };
  const Case cases[] = {
      {HubAnswer{409, json::object{{"message", "Pavo eşleşmemiş"}}}, "CANCELLED: Pavo eşleşmemiş"},
      {HubAnswer{400, json::object{{"error", "BAD_HOST"}}}, "CANCELLED: BAD_HOST"},
      {HubAnswer{400, json::object()}, "CANCELLED: Pavo isteği kabul edilmedi."},
      {HubAnswer{502, json::object()}, "FAIL: Pavo: hub HTTP 502"},
      {HubAnswer{503, json::object{{"message", "Pavo cevap vermedi"}}}, "FAIL: Pavo cevap vermedi"},
      {std::nullopt, "FAIL: Mağaza sunucusuna (hub) ulaşılamadı; Pavo'ya sorulamadı."},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.hub.answers["CompleteSale"].push_back(c.answer);
    EXPECT_EQ(outcomeText(f.sale(cashSale("tx-1"))), c.outcome);
  }
  Fixture unlinked;
  unlinked.link.setHub({});
  EXPECT_EQ(outcomeText(unlinked.sale(cashSale("tx-1"))), "FAIL: Cihaz henüz hazır değil (mağaza sunucusu bağlantısı yok).");
}

// When the rows cover the whole returnable sale (4500 + 2000 against 45 + 20), the driver cancels
// the sale by its terminal id 31 and sends no partial return.
TEST(PavoDriver, RefundsCancelWholeSalesAndReturnPartsByName) {
  {
    Fixture f;
    f.hub.answer("GetReturnableSale", returnable());
    f.hub.answer("CancelSale", R"({"StatusId":9,"TotalPrice":65,"FinancialDocuments":[{"InvoiceNo":"IPT1"}]})");
    const auto result = f.refund(refundOf({{"Lahmacun", 1000, 4500}, {"Ayran", 2000, 2000}}));
    EXPECT_EQ(f.hub.methods(), (std::vector<std::string>{"GetReturnableSale", "CancelSale"}));
    EXPECT_EQ(f.hub.sent[1].storedOrderNo, "refund-1");
    EXPECT_EQ(f.hub.sent[1].input.at("Sale").at("Id"), 31);
    EXPECT_EQ(f.hub.sent[1].input.at("Sale").at("CancelReason"), "Müşteri iadesi");
    EXPECT_EQ(outcomeText(result), "APPROVED");
    EXPECT_EQ(std::get<FiscalSaleResult>(result).receiptNo, "IPT1");
  }
  {
    Fixture f;
    f.hub.answer("GetReturnableSale", returnable());
    f.hub.answer("PartialReturn", R"({"StatusId":10,"TotalPrice":0,"FinancialDocuments":[{"InvoiceNo":"IAD1"}]})");
    const auto result = f.refund(refundOf({{"Ayran", 2000, 2000}}));
    ASSERT_EQ(f.hub.methods(), (std::vector<std::string>{"GetReturnableSale", "PartialReturn"}));
    // The partial return points back at sale 31, at item 3102 found by name, and at payment 3150.
    // Its minor amounts are turned into major ones, so 2000 becomes 20.
    const auto& sale = f.hub.sent[1].input.at("Sale").as_object();
    EXPECT_EQ(sale.at("RelatedSaleId"), 31);
    EXPECT_EQ(sale.at("OrderNo"), "refund-1");
    const auto& item = sale.at("AddedSaleItems").at(0).as_object();
    EXPECT_EQ(item.at("RelatedSaleItemId"), 3102);
    EXPECT_EQ(item.at("SaleId"), 31);
    EXPECT_EQ(item.at("ItemQuantity"), 2);
    EXPECT_EQ(item.at("ReturnAmount"), 20);
    EXPECT_EQ(sale.at("PaymentInformations"),
              (json::array{json::object{{"Mediator", 1}, {"Amount", 20}, {"IsVoid", true}, {"RelatedPaymentId", 3150}}}));
    EXPECT_EQ(std::get<FiscalSaleResult>(result).totalMinor, 2000);
  }
}

// Each case builds a fresh fixture, and its queued errors answer the first call of the named
// method.
TEST(PavoDriver, RefundRefusalsNameTheProblem) {
  struct Case {
    std::string sale;
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> rows;
    std::vector<std::pair<const char*, std::pair<int, const char*>>> errors; // method → code, message
    std::string outcome;
  };
  // Rows the terminal cannot return are refused before any return call. This covers an unknown
  // name, an amount above ReturnableAmount (4500 against 30.00), and a ReturnableAmount of 0,
  // which reads like a missing item. Terminal errors pass through with their message, or with
  // their code when the message is empty. The test expects CancelSale error 3 to count as
  // approved.
  const Case cases[] = {
      {returnable(), {{"Kola", 1000, 1500}}, {}, "CANCELLED: \"Kola\" Pavo'daki satışta bulunamadı ya da daha önce iade edilmiş."},
      {returnable("30"), {{"Lahmacun", 1000, 4500}}, {},
       "CANCELLED: \"Lahmacun\" için Pavo'da en çok 30.00 ₺ iade edilebilir (satışta indirim vardı ya da bir kısmı iade edildi)."},
      {returnable("0"), {{"Lahmacun", 1000, 4500}}, {}, "CANCELLED: \"Lahmacun\" Pavo'daki satışta bulunamadı ya da daha önce iade edilmiş."},
      {returnable(), {}, {}, "CANCELLED: İade edilecek ürün yok."},
      {returnable(), {{"Ayran", 2000, 2000}}, {{"PartialReturn", {111, "e-Fatura"}}},
       "CANCELLED: Bu satışta kısmi iade yapılamaz (e-Fatura ya da iade bilgi fişi); satışın tamamını iade edin."},
      {returnable(), {{"Ayran", 2000, 2000}}, {{"PartialReturn", {55, ""}}}, "CANCELLED: Pavo iadeyi kabul etmedi (55)"},
      {returnable(), {{"Lahmacun", 1000, 4500}, {"Ayran", 2000, 2000}}, {{"CancelSale", {40, "Kasa kapalı"}}}, "CANCELLED: Kasa kapalı"},
      {returnable(), {{"Lahmacun", 1000, 4500}, {"Ayran", 2000, 2000}}, {{"CancelSale", {3, "Z alınmış"}}}, "APPROVED"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.hub.answer("GetReturnableSale", c.sale);
    for (const auto& [method, error] : c.errors) f.hub.answer(method, "null", true, error.first, error.second);
    EXPECT_EQ(outcomeText(f.refund(refundOf(c.rows))), c.outcome);
  }

  // Two lookup failures are queued because the driver asks a second time after the first fails,
  // and that second GetReturnableSale goes by invoice number FIS1.
  Fixture missing;
  missing.hub.answer("GetReturnableSale", "null", true, 1, "Satış bulunamadı");
  missing.hub.answer("GetReturnableSale", "null", true, 1, "Satış bulunamadı");
  EXPECT_EQ(outcomeText(missing.refund(refundOf({{"Ayran", 2000, 2000}}))),
            "CANCELLED: Satış bu Pavo'da bulunamadı (fiş FIS1). İade, satışın yapıldığı Pavo'dan yapılır.");
  EXPECT_EQ(missing.hub.sent[1].input.at("Sale").at("InvoiceNo"), "FIS1") << "then looked up by receipt number";
}

// A 450 discount on 4500 leaves a payment of 4050, so the return amount sent is 40.5, which is
// exactly what the terminal still allows.
TEST(PavoDriver, ARefundOfADiscountedCheckReturnsWhatWasPaid) {
  Fixture f;
  f.hub.answer("GetReturnableSale", returnable("40.5"));
  auto request = refundOf({{"Lahmacun", 1000, 4500}});
  request.discountMinor = 450;
  request.payments[0].amountMinor = 4050;
  f.refund(request);
  ASSERT_EQ(f.hub.methods().back(), "PartialReturn");
  EXPECT_EQ(f.hub.sent.back().input.at("Sale").at("AddedSaleItems").at(0).at("ReturnAmount"), 40.5);
}

// CreateReport succeeds with the default envelope, but reading the totals fails with 502. The Z
// still counts as taken, with an empty number and zero totals, and no second CreateReport is sent.
TEST(PavoDriver, AZWhoseTotalsCannotBeReadIsTakenOnceWithoutNumber) {
  Fixture f;
  f.hub.refuse("ListReports", 502, json::object());
  const auto z = f.run<domain::ZReportResult>([&](auto done) { f.driver->printZReport(done); });
  const auto& totals = std::get<domain::ZReportResult>(z);
  EXPECT_EQ(totals.zNo, "");
  EXPECT_EQ(totals.totalSalesMinor, 0);
  EXPECT_EQ(totals.receiptCount, 0);
  EXPECT_EQ(f.hub.methods(), (std::vector<std::string>{"CreateReport", "ListReports"}));
  // 21:20 UTC is already the next day in the store.
  EXPECT_EQ(f.hub.sent[1].input.at("ReportData"),
            (json::object{{"StartDate", "2026-01-31"}, {"EndDate", "2026-03-02"}, {"ReportType", "Z"}}));

  // Read back later, without a second Z.
  f.hub.answer("ListReports", R"({"Batches":[{"BatchId":4,"ZReportNo":9,"TotalPaymentAmount":100,"TotalPaymentCount":2}]})");
  // readLastZReport only reads: it makes two more calls, ListReports then GetReportSummaries, and
  // no CreateReport. ZReportNo 9 becomes the text "9", and the receipt count falls back to
  // TotalPaymentCount.
  const auto later = f.run<PavoZReport>([&](auto done) { f.driver->readLastZReport(done); });
  EXPECT_TRUE(std::get<PavoZReport>(later).readBack);
  EXPECT_EQ(std::get<PavoZReport>(later).totals.zNo, "9");
  EXPECT_EQ(std::get<PavoZReport>(later).totals.receiptCount, 2) << "the payment count without document rows";
  EXPECT_EQ(f.hub.methods(), (std::vector<std::string>{"CreateReport", "ListReports", "ListReports", "GetReportSummaries"}));

  // An error on CreateReport itself fails the Z, quoting the code because the message is empty.
  Fixture refused;
  refused.hub.answer("CreateReport", "null", true, 12, "");
  const auto failed = refused.run<domain::ZReportResult>([&](auto done) { refused.driver->printZReport(done); });
  EXPECT_EQ(std::get<DeviceFailure>(failed).message, "Z raporu alınamadı: 12");
}

TEST(PavoDriver, CollectionsAskForTheCustomerAbove750000) {
  struct Case {
    std::int64_t amount;
    bool asks;
  };
  // The boundary lies between 750000 and 750001 minor: an amount equal to 750000 does not ask for
  // the customer, and one minor unit more does.
  for (const auto& c : {Case{750000, false}, Case{750001, true}, Case{800000, true}}) {
    Fixture f;
    json::object request{{"transactionId", "c-1"}, {"amountMinor", c.amount}, {"paymentType", "CARD"},
                         {"documents", json::array{json::object{{"documentNo", "ADS-1"}, {"date", "2026-02-01"}}}}};
    f.run<json::value>([&](auto done) { f.driver->collectForAccount(request, done); });
    ASSERT_EQ(f.hub.methods(), std::vector<std::string>{"CurrentSale"});
    EXPECT_EQ(f.hub.sent[0].input.at("Sale").at("AskCustomer"), c.asks) << c.amount;
    EXPECT_EQ(f.hub.sent[0].input.at("Sale").at("InvoiceData"), (json::array{json::object{{"InvoiceNo", "ADS-1"}, {"InvoiceDate", "2026-02-01"}}}));
  }
  // A collection with no documents is refused locally, with the message in the returned value and
  // nothing sent.
  Fixture none;
  const auto refused = none.run<json::value>([&](auto done) {
    none.driver->collectForAccount({{"transactionId", "c-2"}, {"amountMinor", 1000}, {"paymentType", "CASH"}, {"documents", json::array()}}, done);
  });
  EXPECT_EQ(std::get<json::value>(refused).at("message"), "Pavo cari ödemesi borcun belge numarasını ister; bu carinin belgeli borcu yok.");
  EXPECT_TRUE(none.hub.sent.empty());
}

TEST(PavoDriver, StatusAndKioskModeReadAsPeopleSeeThem) {
  Fixture f;
  f.hub.answer("Ping", "null", true, 90, "Meşgul");
  // A Ping that returns an error still means the terminal answered. It is read as connected and
  // busy but not paired, and carries the terminal's message.
  const auto busy = std::get<domain::FiscalStatus>(f.run<domain::FiscalStatus>([&](auto done) { f.driver->getStatus(done); }));
  EXPECT_TRUE(busy.connected && busy.busy && !busy.paired);
  EXPECT_EQ(busy.message, "Meşgul");

  f.hub.answer("EnterKioskMode", "{}");
  f.hub.refuse("ExitKioskMode", 409, json::object());
  std::vector<PavoTextAnswer> answers;
  // The same 409 with an empty body reads as Hub HTTP 409 for ExitKioskMode but as not paired for
  // Ping.
  f.link.setKioskMode(true, [&](PavoTextAnswer a) { answers.push_back(a); });
  f.link.setKioskMode(false, [&](PavoTextAnswer a) { answers.push_back(a); });
  f.hub.refuse("Ping", 409, json::object());
  f.link.ping([&](PavoTextAnswer a) { answers.push_back(a); });
  EXPECT_EQ(answers, (std::vector<PavoTextAnswer>{{true, "Pavo kiosk modunda (gözetimsiz)."}, {false, "Hub HTTP 409"}, {false, "Pavo eşleşmemiş"}}));
}
