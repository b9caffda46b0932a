// The bridge and hub transports against fakes of their clients, and the kiosk's choice between
// its own printer, the hub and nothing.
#include "fake_printers.h"
#include "base/base64.h"
#include "printing/bridge_printer.h"
#include "printing/escpos.h"
#include "printing/kiosk_printing.h"
#include "printing/render_slip.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::printing;
using namespace kuvel::printing::test;
namespace json = boost::json;

namespace {

// Stands in for the bridge client: it keeps every request body and completes synchronously with
// failWith, where nullopt means the post succeeded.
struct FakeBridge final : BridgePrintPort {
  std::vector<json::object> bodies;
  std::optional<std::string> failWith;
  void postPrint(json::object body, PrintDone done) override {
    bodies.push_back(std::move(body));
    done(failWith);
  }
};

// Copies the characters as raw bytes, so escape sequences and bytes above 0x7F pass through
// unchanged.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace

TEST(Base64, EncodesWithPaddingAndDecodesLeniently) {
  // Padding follows the input length mod 3: one byte gives two pad characters, two bytes give one,
  // and three give none; the last case adds control bytes and a byte above 0x7F.
  const std::pair<std::string, std::string> cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\x1b@\xff", "G0D/"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
    EXPECT_EQ(base64Decode(encoded), bytesOf(plain));
  }
  // Decoding skips CR and LF and accepts a final group without padding, so Zg still yields f.
  EXPECT_EQ(base64Decode("Zm9v\r\nZg"), bytesOf("foof"));
  // Characters outside the alphabet, padding before the end and a lone trailing character (six
  // bits, less than a byte) are all rejected.
  EXPECT_EQ(base64Decode("Zm9v!"), std::nullopt);
  EXPECT_EQ(base64Decode("Zg==Zg=="), std::nullopt);
  EXPECT_EQ(base64Decode("Z"), std::nullopt);
}

TEST(BridgeTransport, PostsThePrinterNameAndTheBytesInBase64) {
  auto bridge = std::make_shared<FakeBridge>();
  BridgePrinter printer(bridge, "EPSON TM-T20");
  // Starts non-null, so a callback that never runs fails the nullopt check below.
  std::optional<std::string> error = "not called";
  printer.send(bytesOf("\x1b@\xff"), [&](auto e) { error = e; });
  EXPECT_EQ(error, std::nullopt);
  ASSERT_EQ(bridge->bodies.size(), 1u);
  // The body holds the printer name and the base64 of the bytes, in that key order.
  EXPECT_EQ(json::serialize(bridge->bodies[0]), R"({"printer":"EPSON TM-T20","data":"G0D/"})");

  // A bridge failure reaches the caller's callback unchanged as its error text.
  bridge->failWith = "Köprüye ulaşılamadı";
  printer.send(bytesOf("x"), [&](auto e) { error = e; });
  EXPECT_EQ(error, "Köprüye ulaşılamadı");
}

TEST(HubTransport, AnswersBecomeOutcomesAndTexts) {
  struct Case {
    std::optional<HubAnswer> answer;
    PrintOutcome outcome;
    std::string message;
  };
  // The mapping exercised: no answer is OFFLINE with a fixed text; 200 is PRINTED with an empty
  // message whatever the body says; 404 is FAILED with a fixed retry text; 409 with error
  // NO_PRINTER is NO_PRINTER carrying the hub's message; other errors are FAILED with the hub's
  // message, or with the status in the text when the body is not an object.
  const Case cases[] = {
      {std::nullopt, PrintOutcome::OFFLINE, "Mağaza sunucusuna ulaşılamadı."},
      {HubAnswer{200, json::object{{"message", "ignored"}}}, PrintOutcome::PRINTED, ""},
      {HubAnswer{404, json::object{}}, PrintOutcome::FAILED, "Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin."},
      {HubAnswer{409, json::object{{"error", "NO_PRINTER"}, {"message", "Bu cihaza yazıcı atanmamış"}}}, PrintOutcome::NO_PRINTER,
       "Bu cihaza yazıcı atanmamış"},
      {HubAnswer{502, json::object{{"message", "Yazıcı kağıtsız"}}}, PrintOutcome::FAILED, "Yazıcı kağıtsız"},
      {HubAnswer{500, json::value("not an object")}, PrintOutcome::FAILED, "Hata (500)"},
  };
  for (const auto& c : cases) {
    const auto result = readHubPrintAnswer(c.answer);
    EXPECT_EQ(result.outcome, c.outcome) << c.message;
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(HubTransport, RequestBodies) {
  // The optional arguments add printerId and reprint only when passed; a false reprint is still
  // written.
  EXPECT_EQ(json::serialize(orderSlipRequest("c1")), R"({"slipType":"ORDER_SLIP","checkId":"c1"})");
  EXPECT_EQ(json::serialize(orderSlipRequest("c1", "p7", false)), R"({"slipType":"ORDER_SLIP","checkId":"c1","printerId":"p7","reprint":false})");
  EXPECT_EQ(json::serialize(cashQrSlipRequest("c1", "Q1.a.b")), R"({"slipType":"CASH_QR_SLIP","checkId":"c1","qrToken":"Q1.a.b"})");
  // The raw request carries the bytes in base64 under data and leaves printerId out when it is
  // nullopt; empty bytes give an empty string.
  EXPECT_EQ(json::serialize(rawPrintRequest(bytesOf("foo"), {"t-9:1", "Banka işyeri nüshası", "p7"})),
            R"({"key":"t-9:1","data":"Zm9v","label":"Banka işyeri nüshası","printerId":"p7"})");
  EXPECT_EQ(json::serialize(rawPrintRequest(bytesOf(""), {"k", "Rapor", std::nullopt})), R"({"key":"k","data":"","label":"Rapor"})");
  // Job keys join an id and a number with a colon: the document key uses the clock in Unix
  // milliseconds, and the fiscal image key uses an index.
  EXPECT_EQ(documentJobKey("kiosk-1", TimePoint{std::chrono::milliseconds{1'761'210'000'123}}), "kiosk-1:1761210000123");
  EXPECT_EQ(fiscalImageJobKey("trx-42", 0), "trx-42:0");
}

namespace {

// Shared setup for printKioskSlip and printKioskDocument: a simulated clock, a recording local
// printer, a fake hub, and an event log that records each outbox flush.
struct KioskPrinting : ::testing::Test {
  SimulatedTime time{TimePoint{std::chrono::milliseconds{1'761'210'000'000}}};
  std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
  std::shared_ptr<FakeHub> hub = std::make_shared<FakeHub>();
  std::vector<std::string> events; // flushes and posts, in order
  // The store settings give a store name and a slip footer for slips rendered locally.
  StorePrinting store = readStorePrinting(json::parse(R"({"printing": {"storeName": "Demo Şube", "slipFooter": "Mağaza altlığı"}})"));
  domain::Check check = [] {
    domain::Check c;
    c.id = "c1";
    c.displayNumber = 57;
    c.openedAt = "2026-10-23T09:05:00Z";
    return c;
  }();

  // Builds the hub-only setup, then adds a local target on the recording printer with cp1254 and
  // the given paper width.
  KioskPrinters withLocal(int paperWidthMm = 58) {
    KioskPrinters p = withHubOnly();
    p.local = PrinterTarget{paperWidthMm, CodePage::CP1254, std::nullopt, 2, printer, {}, {}};
    return p;
  }
  // There is no local printer; the flush hook logs and continues at once, and jobs are keyed by
  // kiosk-1 and this fixture's clock.
  KioskPrinters withHubOnly() {
    KioskPrinters p{std::nullopt, hub, [this](std::function<void()> then) {
                      events.push_back("flush");
                      then();
                    },
                    "kiosk-1", &time};
    return p;
  }
  std::optional<PrintOutcome> outcome;
  // Each call stores the latest outcome in the fixture, so tests reset it to tell runs apart.
  PrintAnswered answer() {
    return [this](PrintOutcome o) { outcome = o; };
  }
};

} // namespace

TEST_F(KioskPrinting, ASlipPrintsLocallyWithTheKiosksFooter) {
  // The kiosk footer is passed with surrounding spaces; the printed line shows it trimmed and
  // encoded in cp1254.
  printKioskSlip(withLocal(), {SlipType::ORDER_SLIP, "c1", std::nullopt}, &check, store, std::string("  Kiosk altlığı "), answer());
  EXPECT_EQ(outcome, PrintOutcome::PRINTED);
  ASSERT_EQ(printer->sent.size(), 1u);
  const std::string printed(printer->sent[0].begin(), printer->sent[0].end());
  EXPECT_NE(printed.find("Kiosk altl\xfd\xf0\xfd\n"), std::string::npos); // cp1254 ı, ğ
  // With a local printer present, the hub gets no post.
  EXPECT_TRUE(hub->posts.empty());

  printKioskSlip(withLocal(), {SlipType::CASH_QR_SLIP, "c1", "Q1.a.b"}, &check, store, std::nullopt, answer());
  const std::string qr(printer->sent[1].begin(), printer->sent[1].end());
  // The QR token must appear in the printed QR data.
  EXPECT_NE(qr.find("1P0Q1.a.b"), std::string::npos);
}

TEST_F(KioskPrinting, LocalFailuresAnswerFailedAndNothingIsThrown) {
  // A local slip needs the check; with nullptr nothing can be rendered, so the answer is FAILED.
  printKioskSlip(withLocal(), {SlipType::ORDER_SLIP, "c9", std::nullopt}, nullptr, store, std::nullopt, answer());
  EXPECT_EQ(outcome, PrintOutcome::FAILED);
  printer->failWith = "yazıcı açılamadı (fis)";
  outcome.reset();
  printKioskSlip(withLocal(), {SlipType::ORDER_SLIP, "c1", std::nullopt}, &check, store, std::nullopt, answer());
  EXPECT_EQ(outcome, PrintOutcome::FAILED);
  outcome.reset();
  // The printer still fails, so a document fails the same way.
  printKioskDocument(withLocal(), {TextElement{"X raporu"}}, "X raporu", answer());
  EXPECT_EQ(outcome, PrintOutcome::FAILED);
  // An unclosed section makes the store's own template fail to render, which also answers FAILED.
  store.templates[SlipType::ORDER_SLIP] = "{{#items}}";
  printer->failWith.reset();
  outcome.reset();
  printKioskSlip(withLocal(), {SlipType::ORDER_SLIP, "c1", std::nullopt}, &check, store, std::nullopt, answer());
  EXPECT_EQ(outcome, PrintOutcome::FAILED);
  // None of these local failures falls back to the hub.
  EXPECT_TRUE(hub->posts.empty());
}

TEST_F(KioskPrinting, WithoutALocalPrinterTheHubPrintsAfterTheOutboxIsFlushed) {
  struct Case {
    std::optional<HubAnswer> answer;
    PrintOutcome outcome;
  };
  // Unlike readHubPrintAnswer, the kiosk maps a 404 and a missing answer to NO_PRINTER.
  const Case cases[] = {{HubAnswer{200, json::object{}}, PrintOutcome::PRINTED},
                        {HubAnswer{409, json::object{{"error", "NO_PRINTER"}}}, PrintOutcome::NO_PRINTER},
                        {HubAnswer{404, json::object{}}, PrintOutcome::NO_PRINTER},
                        {std::nullopt, PrintOutcome::NO_PRINTER}};
  for (const auto& c : cases) {
    hub->answers = {c.answer};
    hub->posts.clear();
    events.clear();
    auto printers = withHubOnly();
    // Checks inside the flush that the hub has not been posted to yet, which shows the flush runs
    // before the print request.
    printers.flushOutbox = [this](std::function<void()> then) {
      events.push_back("flush");
      EXPECT_TRUE(hub->posts.empty());
      then();
    };
    // The check is nullptr: the hub gets only a request body with the slip type, check id and QR
    // token, so no check is needed here.
    printKioskSlip(printers, {SlipType::CASH_QR_SLIP, "c1", "Q1.a.b"}, nullptr, store, std::nullopt, answer());
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(events, std::vector<std::string>{"flush"});
    ASSERT_EQ(hub->posts.size(), 1u);
    EXPECT_EQ(hub->posts[0].path, "/v1/print");
    EXPECT_EQ(json::serialize(hub->posts[0].body), R"({"slipType":"CASH_QR_SLIP","checkId":"c1","qrToken":"Q1.a.b"})");
  }
  // With neither a local printer nor a hub, slips and documents both answer NO_PRINTER.
  auto nowhere = withHubOnly();
  nowhere.hub = nullptr;
  printKioskSlip(nowhere, {SlipType::ORDER_SLIP, "c1", std::nullopt}, &check, store, std::nullopt, answer());
  EXPECT_EQ(outcome, PrintOutcome::NO_PRINTER);
  printKioskDocument(nowhere, {TextElement{"x"}}, "X raporu", answer());
  EXPECT_EQ(outcome, PrintOutcome::NO_PRINTER);
}

// The hub's printer gets the kiosk's documents at 48 columns in cp857, whatever the local paper.
TEST_F(KioskPrinting, DocumentsGoToTheHubAs48ColumnCp857Bytes) {
  // A centred bold title, a dashed rule and a cut.
  const PrintDoc doc{TextElement{"Gün sonu", Align::CENTER, true}, RuleElement{"-"}, CutElement{}};
  printKioskDocument(withHubOnly(), doc, "Gün sonu raporu", answer());
  EXPECT_EQ(outcome, PrintOutcome::PRINTED);
  ASSERT_EQ(hub->posts.size(), 1u);
  // Documents go to the raw endpoint as encoded bytes, while slips go to /v1/print as requests.
  EXPECT_EQ(hub->posts[0].path, "/v1/print/raw");
  const auto& body = hub->posts[0].body;
  // The key is the device id plus the fixture clock's start instant in milliseconds, and no
  // printerId is set.
  EXPECT_EQ(body.at("key"), "kiosk-1:1761210000000");
  EXPECT_EQ(body.at("label"), "Gün sonu raporu");
  EXPECT_FALSE(body.contains("printerId"));
  const auto bytes = base64Decode(body.at("data").as_string());
  ASSERT_TRUE(bytes);
  // The bytes must equal a direct encodeEscPos call at 48 columns in cp857.
  EXPECT_EQ(*bytes, encodeEscPos(doc, {48, CodePage::CP857, std::nullopt}));
  const std::string printed(bytes->begin(), bytes->end());
  EXPECT_TRUE(printed.starts_with("\x1b@\x1bt\x0d"));
  // The title appears in its single-byte cp857 form, and the rule spans all 48 columns.
  EXPECT_NE(printed.find("G\x81n sonu\n"), std::string::npos);
  EXPECT_NE(printed.find(std::string(48, '-') + "\n"), std::string::npos);

  // A 503 from the hub also answers NO_PRINTER for a document.
  hub->answers = {HubAnswer{503, json::object{}}};
  printKioskDocument(withHubOnly(), doc, "Gün sonu raporu", answer());
  EXPECT_EQ(outcome, PrintOutcome::NO_PRINTER);
}
