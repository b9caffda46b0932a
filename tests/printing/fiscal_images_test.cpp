/*
 * Checks that printFiscalImages turns a fiscal document's customer copy, and its merchant copy
 * when present, into raster bytes and sends them to a local printer target or else to the hub. The
 * fakes answer at once, so each `Answer` holds the one result by the time the call returns. A
 * local target rasters at its own paper width, 576 dots for 80 mm and 384 for 58 mm, whatever
 * width the document states. The hub path uses the document's own width and posts each copy
 * separately. The failure table shows that the first error is reported and nothing further is
 * posted.
 */
#include "fake_printers.h"
#include "png_fixtures.h"
#include "base/base64.h"
#include "printing/fiscal_images.h"
#include "printing/png.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::printing;
using namespace kuvel::printing::test;

namespace {

// 400 × 2 grey: a black row over a white one; wider than 58 mm paper (384 dots), narrower than 80 mm.
std::vector<std::uint8_t> receiptPng() {
  // Each PNG row starts with its filter byte, 0 here, and then 400 grey samples, so the two rows
  // take 2 × 401 = 802 bytes before compression.
  std::vector<std::uint8_t> rows{0};
  rows.insert(rows.end(), 400, 0x00);
  rows.push_back(0);
  rows.insert(rows.end(), 400, 0xFF);
  return handMadePng(400, 2, 8, 0, rows);
}

// base64Encode takes `Bytes`, so the PNG is copied into that type first.
std::string base64Of(const std::vector<std::uint8_t>& bytes) { return base64Encode(Bytes(bytes.begin(), bytes.end())); }

// The error starts as a non-empty text, so a callback that never runs fails the `nullopt` checks
// instead of passing them.
struct Answer {
  std::optional<std::string> error = "not answered";
  PrintDone done() {
    // The lambda holds `this`, so the `Answer` must outlive the call; that holds here only because
    // the fakes answer synchronously.
    return [this](std::optional<std::string> e) { error = std::move(e); };
  }
};

// The customer copy carries a data-URL prefix and the merchant copy is bare base64, so both forms
// must decode to the same picture; the document says 58 mm.
const FiscalDocument twoCopies{"trx-42", "data:image/png;base64," + base64Of(receiptPng()), base64Of(receiptPng()), 58};

} // namespace

// The target's 80 mm paper gives 576 dots, not the document's 58 mm. The copies come out as two
// separate sends, customer first.
TEST(FiscalImages, ATargetThatPrintsPicturesGetsBothCopiesInOrder) {
  auto printer = std::make_shared<RecordingPrinter>();
  PrinterSettings settings{.name = "fis", .paperWidthMm = 80, .output = OutputMode::IMAGE, .marginMm = 0};
  Answer run;
  printFiscalImages(twoCopies, {makePrinterTarget(settings, printer), nullptr, std::nullopt}, run.done());
  EXPECT_EQ(run.error, std::nullopt);
  const Bytes expected = rasterImage(decodePng(receiptPng()), {576});
  EXPECT_EQ(printer->sent, (std::vector<Bytes>{expected, expected}));
}

TEST(FiscalImages, ATextTargetGetsRasterBytesForItsOwnPaper) {
  auto printer = std::make_shared<RecordingPrinter>();
  FiscalDocument customerOnly = twoCopies;
  customerOnly.merchantPng.reset();
  customerOnly.widthMm = 80;
  Answer run;
  // This positional target is on 58 mm paper, so the 80 mm document is still rastered at 384 dots.
  // With the merchant copy reset, exactly one send is expected.
  printFiscalImages(customerOnly, {PrinterTarget{58, CodePage::CP857, std::nullopt, 2, printer, {}, {}}, nullptr, std::nullopt}, run.done());
  EXPECT_EQ(run.error, std::nullopt);
  ASSERT_EQ(printer->sent.size(), 1u);
  EXPECT_EQ(printer->sent[0], rasterImage(decodePng(receiptPng()), {384}));
}

TEST(FiscalImages, WithoutALocalPrinterTheHubPrintsEachCopyUnderItsKey) {
  auto hub = std::make_shared<FakeHub>();
  Answer run;
  // With no local target, the hub is asked to print on printer id "p7".
  printFiscalImages(twoCopies, {std::nullopt, hub, std::string("p7")}, run.done());
  EXPECT_EQ(run.error, std::nullopt);
  ASSERT_EQ(hub->posts.size(), 2u);
  const Bytes raster = rasterImage(decodePng(receiptPng()), {384}); // the document's own 58 mm
  const char* labels[] = {"Satış belgesi (müşteri)", "Banka işyeri nüshası"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& body = hub->posts[i].body;
    EXPECT_EQ(hub->posts[i].path, "/v1/print/raw");
    // The copy's index is appended to the document key, which gives "trx-42:0" and "trx-42:1", so
    // each copy has its own key.
    EXPECT_EQ(body.at("key").as_string(), "trx-42:" + std::to_string(i));
    EXPECT_EQ(body.at("label"), labels[i]);
    EXPECT_EQ(body.at("printerId"), "p7");
    // The picture travels as base64 in "data" and must decode to the very raster bytes a local
    // printer would receive.
    EXPECT_EQ(base64Decode(body.at("data").as_string()), raster);
  }
}

TEST(FiscalImages, FailuresAnswerTheirTextAndStopTheRest) {
  struct Case {
    std::string name;
    std::optional<std::string> customerPng; // none: the good picture
    bool hub;
    std::deque<std::optional<HubAnswer>> answers;
    std::string error;
    std::size_t posts;
  };
  // Byte 24 is the IHDR bit depth: 8 signature bytes, plus 4 for length, 4 for type, 4 for width
  // and 4 for height.
  std::vector<std::uint8_t> sixteenBit = receiptPng();
  sixteenBit[24] = 16;
  // A hub answer of `nullopt` means the hub could not be reached. The refusal's "message" is shown
  // when present, and a generic text is shown otherwise. A refused customer copy leaves one post,
  // while a refused merchant copy follows an accepted one and leaves two. A customer picture that
  // cannot be decoded fails before anything is posted.
  const Case cases[] = {
      {"no printer at all", std::nullopt, false, {}, "Yazıcı yok: yazarkasa belgesi basılamadı.", 0},
      {"hub unreachable", std::nullopt, true, {std::nullopt}, "Mağaza sunucusuna ulaşılamadı: yazarkasa belgesi basılamadı.", 1},
      {"hub refuses with a message", std::nullopt, true, {HubAnswer{409, boost::json::object{{"message", "Yazıcı atanmamış"}}}}, "Yazıcı atanmamış", 1},
      {"hub refuses", std::nullopt, true, {HubAnswer{500, boost::json::object{}}}, "Yazarkasa belgesi basılamadı.", 1},
      {"merchant copy refused", std::nullopt, true, {HubAnswer{200, {}}, HubAnswer{500, {}}}, "Yazarkasa belgesi basılamadı.", 2},
      {"not base64", std::string("%%%"), true, {}, "PNG değil", 0},
      {"16-bit picture", base64Of(sixteenBit), true, {}, "PNG bit derinliği 16 desteklenmiyor", 0},
  };
  for (const auto& c : cases) {
    auto hub = std::make_shared<FakeHub>();
    hub->answers = c.answers;
    FiscalDocument document = twoCopies;
    if (c.customerPng) document.customerPng = *c.customerPng;
    Answer run;
    // The fake hub is passed only when the case asks for one. Its post count is still read, and
    // without it that count stays 0.
    printFiscalImages(document, {std::nullopt, c.hub ? hub : nullptr, std::nullopt}, run.done());
    EXPECT_EQ(run.error, c.error) << c.name;
    EXPECT_EQ(hub->posts.size(), c.posts) << c.name;
  }
}
