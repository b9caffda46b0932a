/*
 * Checks how stored printer settings are read and normalised, how makePrinterTarget sends a
 * document through the host in each output mode, and which transport the printer-choice functions
 * pick. `RecordingHost` records each command and holds its callback until `answerAll`, so a test
 * can show that completion waits for the host and that driver mode waits for one command before
 * sending the next. The raw byte arrays sent are turned back into `Bytes` and compared with
 * encodeEscPos, drawerKick or monoBits output.
 */
#include "printing/doc_bitmap.h"
#include "printing/escpos.h"
#include "printing/host_printer.h"
#include "printing/printer_choice.h"
#include "printing/printer_target.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <deque>

using namespace kuvel;
using namespace kuvel::printing;
namespace json = boost::json;

namespace {

// Records host commands; answers them later, in order, when the test says so.
struct RecordingHost final : HostPort {
  struct Call {
    std::string name;
    json::object args;
  };
  // Commands are kept in the order they were sent; `pending` holds their callbacks in the same
  // order.
  std::vector<Call> calls;
  std::deque<Done> pending;
  // When empty, every command succeeds; otherwise every command fails with this text.
  std::string failWith;

  void call(std::string name, json::object args, Done done) override {
    calls.push_back({std::move(name), std::move(args)});
    pending.push_back(std::move(done));
  }
  // The loop checks again until the queue is empty, so a command queued by a callback is answered
  // in the same pass.
  void answerAll() {
    while (!pending.empty()) {
      auto done = std::move(pending.front());
      pending.pop_front();
      done(failWith.empty() ? CommandOutcome::success(nullptr) : CommandOutcome::failure(failWith));
    }
  }
  // The command's byte field arrives as a JSON array of numbers, and each one is turned back into
  // a byte.
  Bytes bytes(std::size_t i, const char* field = "bytes") const {
    Bytes out;
    for (const auto& v : calls.at(i).args.at(field).as_array()) out.push_back(v.to_number<std::uint8_t>());
    return out;
  }
};

// Only for settings that must be readable: `value()` throws if readPrinterSettings gave nothing.
PrinterSettings settings(const char* stored) { return readPrinterSettings(json::parse(stored)).value(); }

// `called` separates "not answered yet" from "answered with no error".
struct Printed {
  bool called = false;
  std::optional<std::string> error;
  PrintDone done() {
    return [this](std::optional<std::string> e) {
      called = true;
      error = std::move(e);
    };
  }
};

} // namespace

TEST(PrinterSettings, AreNormalisedWhenRead) {
  // The string width "58" becomes 58, lower-case "cp1254" is recognised, code page number 0 is
  // kept, and a margin of 4.5 becomes 5.
  const auto s = settings(R"({"name":"Fiş","paperWidthMm":"58","codepage":"cp1254","codepageNumber":0,"drawerPin":5,"output":"IMAGE","marginMm":4.5})");
  EXPECT_EQ(s.name, "Fiş");
  EXPECT_EQ(s.paperWidthMm, 58);
  EXPECT_EQ(s.codepage, CodePage::CP1254);
  EXPECT_EQ(s.codepageNumber, 0);
  EXPECT_EQ(s.drawerPin, 5);
  EXPECT_EQ(s.output, OutputMode::IMAGE);
  EXPECT_EQ(s.marginMm, 5);

  // Values that are not accepted fall back: upper-case "CP1254" gives CP857, 256 gives no number,
  // the string pin "5" gives 2, lower-case "image" gives TEXT, and margin 11 gives 3.
  const auto d = settings(R"({"name":"Fiş","paperWidthMm":76,"codepage":"CP1254","codepageNumber":256,"drawerPin":"5","output":"image","marginMm":11})");
  EXPECT_EQ(d.paperWidthMm, 80);
  EXPECT_EQ(d.codepage, CodePage::CP857);
  EXPECT_EQ(d.codepageNumber, std::nullopt);
  EXPECT_EQ(d.drawerPin, 2);
  EXPECT_EQ(d.output, OutputMode::TEXT);
  EXPECT_EQ(d.marginMm, 3);
  EXPECT_EQ(settings(R"({"name":"a","codepageNumber":12.5})").codepageNumber, std::nullopt);

  // A missing or blank name, or a value that is not an object, gives no settings at all.
  for (const char* none : {R"({"name":"  "})", R"({"paperWidthMm":80})", R"("Fiş")", "null"})
    EXPECT_FALSE(readPrinterSettings(json::parse(none))) << none;
}

TEST(PrinterTarget, TextTargetSendsEscPosThroughTheHostWithItsDrawerPin) {
  RecordingHost host;
  const auto target = makePrinterTarget(settings(R"({"name":"Kasa","paperWidthMm":58,"codepage":"cp1254","drawerPin":5})"),
                                        std::make_shared<HostPrinter>(host, "Kasa"));
  // A text-mode target has no `printDoc`, so the document goes out as ESC/POS bytes.
  ASSERT_FALSE(target.printDoc);
  const PrintDoc doc{TextElement{"Şiş"}, DrawerElement{}, CutElement{}};
  Printed printed;
  printDocument(target, doc, printed.done());
  openDrawer(target, [](auto) {});
  // Completion comes only from the host's answer, never when the command is sent.
  EXPECT_FALSE(printed.called); // answered later, by the host
  host.answerAll();
  EXPECT_TRUE(printed.called);
  EXPECT_FALSE(printed.error);

  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].name, "printer_raw");
  EXPECT_EQ(host.calls[0].args.at("name"), "Kasa");
  // 58 mm paper means 32 columns, and the configured code page and pin 5 go into the encoding.
  EXPECT_EQ(host.bytes(0), encodeEscPos(doc, {32, CodePage::CP1254, std::nullopt, 4, 5}));
  // openDrawer sends its own raw command, holding the kick for the configured pin.
  EXPECT_EQ(host.bytes(1), drawerKick(5));
}

TEST(PrinterTarget, HostFailuresReachTheCallerAsText) {
  RecordingHost host;
  host.failWith = "Yazıcı bulunamadı: Kasa";
  const auto target = makePrinterTarget(settings(R"({"name":"Kasa"})"), std::make_shared<HostPrinter>(host, "Kasa"));
  Printed printed;
  openDrawer(target, printed.done());
  host.answerAll();
  // The host's failure text reaches the caller unchanged.
  EXPECT_EQ(printed.error, "Yazıcı bulunamadı: Kasa");
}

TEST(PrinterTarget, ImageModeSendsOneRasterWithOneCutAndTheConfiguredDrawerPin) {
  RecordingHost host;
  const auto target = makePrinterTarget(settings(R"({"name":"K","output":"IMAGE","drawerPin":5})"), std::make_shared<HostPrinter>(host, "K"));
  ASSERT_TRUE(target.printDoc);
  ASSERT_TRUE(target.printPicture);
  // Two cuts and a drawer in the middle must still make one raster command per document.
  printDocument(target, {TextElement{"Fiş"}, CutElement{}, DrawerElement{}, TextElement{"ikinci"}, CutElement{}}, [](auto) {});
  printDocument(target, {TextElement{"kesmeden"}}, [](auto) {});
  const auto withCut = host.bytes(0), withoutCut = host.bytes(1);
  // The raster always starts with the same six bytes. The last 12 bytes of a document that has a
  // cut are the only place the cut sequence appears, and the drawer pulse follows it. A document
  // with no cut ends with just the first three bytes of that ending.
  EXPECT_EQ(Bytes(withCut.begin(), withCut.begin() + 6), (Bytes{27, 64, 29, 118, 48, 0}));
  EXPECT_EQ(Bytes(withCut.end() - 12, withCut.end()), (Bytes{27, 100, 4, 29, 86, 66, 0, 27, 112, 1, 25, 250}));
  EXPECT_EQ(Bytes(withoutCut.end() - 3, withoutCut.end()), (Bytes{27, 100, 4}));
  const Bytes cut{29, 86, 66, 0};
  // Searching everything before the 12-byte ending finds no cut.
  EXPECT_EQ(std::search(withCut.begin(), withCut.end() - 12, cut.begin(), cut.end()), withCut.end() - 12);
}

TEST(PrinterTarget, DriverModeAppliesTheMarginOnceAndPulsesAfterTheImage) {
  RecordingHost host;
  auto printer = std::make_shared<HostPrinter>(host, "Sürücü");
  // A driver-mode target is given the printer a second time as the image printer, and that is what
  // gives it `printDoc`. Without it, as in `inBrowser`, it has none.
  const auto target = makePrinterTarget(settings(R"({"name":"Sürücü","output":"DRIVER","marginMm":3,"drawerPin":5})"), printer, printer);
  const PrintDoc doc{RuleElement{"="}, DrawerElement{}};
  Printed printed;
  printDocument(target, doc, printed.done());
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].name, "printer_image");
  // The bitmap is rendered 576 dots wide with 48 columns and sent as packed 1-bit rows together
  // with its width and height.
  const auto expected = monoBits(renderDocBitmap(doc, {576, 48, 24}), 576u);
  EXPECT_EQ(host.calls[0].args.at("width").to_number<int>(), 576);
  EXPECT_EQ(host.calls[0].args.at("height").to_number<std::uint32_t>(), expected.height);
  EXPECT_EQ(host.bytes(0, "bits"), expected.bits);
  // The drawer kick is sent only after the image command is answered, and it is the second
  // command.
  host.answerAll(); // the image printed: now the drawer
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.bytes(1), drawerKick(5));
  host.answerAll();
  EXPECT_TRUE(printed.called);

  const auto inBrowser = makePrinterTarget(settings(R"({"name":"Sürücü","output":"DRIVER"})"), printer);
  EXPECT_FALSE(inBrowser.printDoc);
}

TEST(PrinterChoice, PicksTheLocalPrinterThenTheHub) {
  const auto kiosk = settings(R"({"name":"Kiosk","codepageNumber":17,"output":"IMAGE"})");
  const auto device = settings(R"({"name":"Cihaz","codepageNumber":17,"output":"IMAGE"})");

  // The kiosk's own settings are used over the device's, and the first flag gives HOST while a
  // false one gives BRIDGE.
  EXPECT_EQ(chooseKioskPrinter(kiosk, device, true, true).transport, Transport::HOST);
  EXPECT_EQ(chooseKioskPrinter(kiosk, device, true, true).printer->name, "Kiosk");
  EXPECT_EQ(chooseKioskPrinter(kiosk, std::nullopt, false, true).transport, Transport::BRIDGE);
  // Device settings taken over by the kiosk lose their code page number and fall back to TEXT
  // output.
  const auto inherited = chooseKioskPrinter(std::nullopt, device, true, true);
  EXPECT_EQ(inherited.transport, Transport::HOST);
  EXPECT_EQ(inherited.printer->codepageNumber, std::nullopt);
  EXPECT_EQ(inherited.printer->output, OutputMode::TEXT);
  // Without the first flag the device settings go through the hub, and with no settings and the
  // second flag false there is no transport.
  EXPECT_EQ(chooseKioskPrinter(std::nullopt, device, false, true).transport, Transport::HUB);
  EXPECT_EQ(chooseKioskPrinter(std::nullopt, std::nullopt, true, false).transport, Transport::NONE);

  // A counter printer uses HOST when it has settings and the first flag is true. Without settings
  // it uses the hub, and with both flags false there is no transport.
  EXPECT_EQ(chooseCounterPrinter(kiosk, true, true).transport, Transport::HOST);
  EXPECT_EQ(chooseCounterPrinter(std::nullopt, true, true).transport, Transport::HUB);
  EXPECT_EQ(chooseCounterPrinter(kiosk, false, false).transport, Transport::NONE);
}
