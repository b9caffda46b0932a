/*
 * Checks the ESC/POS encoder byte by byte. Text is encoded into CP857 or CP1254, and glibc's iconv
 * serves as the reference for each listed letter. Substitutions, composed letters and replacement
 * by '?' are checked. A sweep over the first 0x3000 code points shows that no input yields a
 * control byte other than a real line feed. Whole documents are compared with hand-written
 * expected bytes for styles, code page numbers, QR blocks, feeds, cuts and drawer kicks, and the
 * charset test page is checked at its start, its end and its count of table switches.
 */
#include "printing/escpos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>

using namespace kuvel::printing;

namespace {

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Finds the needle as a contiguous run anywhere in the haystack, not as scattered bytes.
bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The reference encoder: glibc's iconv tables.
Bytes iconvEncode(const std::string& utf8, const char* charset) {
  // Meant for one character at a time: the output buffer holds only 16 bytes. A failed open or
  // conversion is reported through EXPECT_NE without stopping, and whatever was converted so far
  // is returned.
  iconv_t cd = iconv_open(charset, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
  // iconv takes a non-const char**, so the input is copied into a mutable string.
  std::string in = utf8;
  char out[16];
  char* from = in.data();
  char* to = out;
  std::size_t inLeft = in.size(), outLeft = sizeof out;
  const auto result = iconv(cd, &from, &inLeft, &to, &outLeft);
  iconv_close(cd);
  EXPECT_NE(result, static_cast<std::size_t>(-1)) << utf8 << " in " << charset;
  return Bytes(out, to);
}

// Splits UTF-8 into one string per code point by starting a new entry at each byte that is not a
// continuation byte (10xxxxxx). For example, "Çü" becomes {"Ç", "ü"}.
std::vector<std::string> characters(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xc0) != 0x80) out.emplace_back();
    out.back() += utf8[i];
  }
  return out;
}

// Each string lists the letters that the test expects to have a byte in that code page; letters in
// only one list are expected to become '?' in the other.
const std::string cp857Letters = "ÇüéâäàçêëèïîıÄÉôöòûùİÖÜ£ŞşáíóúñÑĞğ";
const std::string cp1254Letters = "ÇüéâäçêîıöûİÖÜŞşĞğ€";

} // namespace

// Each pair names the encoder's code page and the iconv charset name for the same table.
TEST(EncodeText, EveryListedLetterHasTheByteOfTheRealCodePage) {
  for (const auto& [letters, page, charset] : {std::tuple{cp857Letters, CodePage::CP857, "CP857"}, std::tuple{cp1254Letters, CodePage::CP1254, "WINDOWS-1254"}})
    for (const auto& letter : characters(letters)) EXPECT_EQ(encodeText(letter, page), iconvEncode(letter, charset)) << letter << " " << charset;
}

// Only letters missing from the other page's list are checked here, such as € for CP857 and £ for
// CP1254.
TEST(EncodeText, LettersOutsideTheReducedTableBecomeQuestionMarks) {
  for (const auto& letter : characters(cp857Letters))
    if (cp1254Letters.find(letter) == std::string::npos) {
      EXPECT_EQ(encodeText(letter, CodePage::CP1254), bytes("?")) << letter;
    }
  for (const auto& letter : characters(cp1254Letters))
    if (cp857Letters.find(letter) == std::string::npos) {
      EXPECT_EQ(encodeText(letter, CodePage::CP857), bytes("?")) << letter;
    }
}

TEST(EncodeText, SubstitutesComposesAndReplacesTheRest) {
  struct Case {
    std::string text;
    CodePage page;
    Bytes expected;
  };
  const std::vector<Case> cases{
      {"PAKET · Kiosk", CodePage::CP857, bytes("PAKET - Kiosk")},
      {"PAKET · Kiosk", CodePage::CP1254, bytes("PAKET - Kiosk")},
      {"10 ₺", CodePage::CP857, bytes("10 TL")},
      {"€5", CodePage::CP1254, {0x80, '5'}},
      {"€5", CodePage::CP857, bytes("?5")},
      {"£", CodePage::CP857, {0x9C}},
      {"£", CodePage::CP1254, bytes("?")},
      {"I\xCC\x87", CodePage::CP857, {0x98}}, // I and a combining dot above
      {"“a” ‘b’ – c — d… 2×3 •", CodePage::CP1254, bytes("\"a\" 'b' - c - d... 2x3 *")},
      {"a\tb\rc\nd", CodePage::CP857, bytes("a?b?c\nd")},
      {"Ωα🍔مرحبا", CodePage::CP857, bytes("????????")},
      {"\xff\xfe", CodePage::CP857, bytes("??")},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeText(c.text, c.page), c.expected) << c.text;
}

// Every output byte must be printable ASCII, a line feed that came from U+000A itself, or the
// first byte of a listed letter.
TEST(EncodeText, DataCanOnlyBecomePrintableTextTableBytesAndLineFeeds) {
  for (CodePage page : {CodePage::CP857, CodePage::CP1254}) {
    const std::string letters = page == CodePage::CP857 ? cp857Letters : cp1254Letters;
    Bytes allowed;
    for (const auto& letter : characters(letters)) allowed.push_back(encodeText(letter, page).at(0));
    // Builds the UTF-8 by hand for 1-, 2- and 3-byte forms. Surrogates U+D800 to U+DFFF lie above
    // the range, so every value here gets a string.
    for (char32_t c = 0; c < 0x3000; ++c) {
      std::string utf8;
      if (c < 0x80) {
        utf8 = static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0xD800 || c > 0xDFFF) {
        utf8 = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
      for (std::uint8_t b : encodeText(utf8, page))
        EXPECT_TRUE((b >= 0x20 && b <= 0x7E) || (b == '\n' && c == U'\n') || std::count(allowed.begin(), allowed.end(), b))
            << "U+" << std::hex << unsigned(c) << " gave " << unsigned(b);
    }
  }
}

TEST(EncodeEscPos, NoteTextCannotInjectPrinterCommands) {
  // The explicit length of 23 keeps the embedded NUL and everything after it: Acısız takes 8 bytes
  // and the 15 raw bytes follow. In the tamed text each control byte, the lone invalid 0xfa and
  // the two-byte C2 9B sequence each become a single '?'.
  const std::string note("Acısız\x1b@\x1bp\x00\x19\xfa\x1dV\x01\x10\x04\x7f\xc2\x9b", 23);
  const std::string tamed = "Acısız?@?p???" "?V?????";
  // Passes the same data through every element kind that carries text, including inverted text, so
  // none of them lets a raw byte through.
  auto doc = [](const std::string& data) {
    return PrintDoc{TextElement{data}, ColumnsElement{data, data, data}, RuleElement{data}, QrElement{data}, TextElement{data, Align::LEFT, false, TextSize::NORMAL, true}};
  };
  EXPECT_EQ(encodeEscPos(doc(note)), encodeEscPos(doc(tamed)));
}

TEST(EncodeEscPos, SmallDocumentIsByteExact) {
  const PrintDoc doc{
      TextElement{"Çay", Align::CENTER, true},
      ColumnsElement{"Ayran", "20,00"},
      RuleElement{"-"},
      QrElement{"AB", 40},
      FeedElement{400},
      CutElement{},
      DrawerElement{},
  };
  // Every document starts with the same two commands; the byte after 27,116 is the code page
  // number, given as 0 here, where CP857 documents carry 13.
  Bytes expected{27, 64, 27, 116, 0};
  auto add = [&](std::initializer_list<int> list) { for (int b : list) expected.push_back(static_cast<std::uint8_t>(b)); };
  auto addText = [&](std::string_view text) { expected.insert(expected.end(), text.begin(), text.end()); };
  add({27, 69, 1, 29, 33, 0, 27, 97, 1, 0xC7, 'a', 'y', 10});
  add({27, 69, 0, 29, 33, 0, 27, 97, 0});
  // The paper is 16 columns wide, so the 5-letter "Ayran" and 5-character "20,00" are pushed apart
  // by 6 spaces to fill 16; the rule below repeats its character 16 times.
  addText("Ayran      20,00\n");
  add({27, 69, 0, 29, 33, 0, 27, 97, 0});
  addText("----------------\n");
  add({27, 69, 0, 29, 33, 0, 27, 97, 1});
  add({29, 40, 107, 4, 0, 49, 65, 50, 0, 29, 40, 107, 3, 0, 49, 67, 16, 29, 40, 107, 3, 0, 49, 69, 49});
  add({29, 40, 107, 5, 0, 49, 80, 48, 'A', 'B', 29, 40, 107, 3, 0, 49, 81, 48, 10});
  // The feed of 400 lines appears as the single byte 255, and the cut adds its own short feed
  // before the cut command.
  add({27, 100, 255, 27, 100, 4, 29, 86, 1, 27, 112, 0, 25, 250});
  add({27, 69, 0, 29, 33, 0, 27, 97, 0});
  EXPECT_EQ(encodeEscPos(doc, {16, CodePage::CP1254, 0}), expected);
}

TEST(EncodeEscPos, StylesCodePageNumbersAndDrawerPins) {
  // The 27-character text does not fit one line at double size, so it wraps at its space, and each
  // line gets a space on either side inside the inverted span.
  const auto invert = encodeEscPos({TextElement{"ABCDEFGHIJ KLMNOPQRSTUVWXYZ", Align::LEFT, false, TextSize::DOUBLE, true}});
  Bytes expected{27, 64, 27, 116, 13, 27, 69, 0, 29, 33, 17, 27, 97, 0, 29, 66, 1};
  for (std::string_view line : {" ABCDEFGHIJ \n", " KLMNOPQRSTUVWXYZ \n"}) expected.insert(expected.end(), line.begin(), line.end());
  for (int b : {29, 66, 0, 27, 69, 0, 29, 33, 0, 27, 97, 0}) expected.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(invert, expected);

  // An empty document still gets the opening commands and the trailing style block; with no number
  // given, CP1254 puts 48 after 27,116.
  EXPECT_EQ(encodeEscPos({}, {48, CodePage::CP1254}), (Bytes{27, 64, 27, 116, 48, 27, 69, 0, 29, 33, 0, 27, 97, 0}));
  // A QR size of 0 still gives a size byte of 1, where the size of 40 in the byte-exact document
  // gave 16.
  EXPECT_TRUE(contains(encodeEscPos({QrElement{"x", 0}}), {29, 40, 107, 3, 0, 49, 67, 1}));
  const auto pin5 = encodeEscPos({DrawerElement{}}, {48, CodePage::CP857, std::nullopt, 4, 5});
  EXPECT_THAT(pin5, ::testing::ElementsAreArray(Bytes{27, 64, 27, 116, 13, 27, 112, 1, 25, 250, 27, 69, 0, 29, 33, 0, 27, 97, 0}));
  EXPECT_EQ(drawerKick(5), (Bytes{27, 64, 27, 112, 1, 25, 250}));
  EXPECT_EQ(drawerKick(2), (Bytes{27, 64, 27, 112, 0, 25, 250}));
  // A pin of 7 gives the same bytes as pin 2; only pin 5 changes the byte after 27,112.
  EXPECT_EQ(drawerKick(7), drawerKick(2));
}

TEST(EncodeEscPos, QrDataBeyondTheLengthFieldIsLeftOut) {
  // 70000 bytes plus the 3 header bytes are more than a two-byte length field can hold (65535). No
  // data byte is sent, and only the settings block that precedes a QR is left.
  const std::string data(70000, '7');
  EXPECT_EQ(encodeEscPos({QrElement{data}}), (Bytes{27, 64, 27, 116, 13, 27, 69, 0, 29, 33, 0, 27, 97, 1, 27, 69, 0, 29, 33, 0, 27, 97, 0}));
}

TEST(CharsetTestPage, ListsEveryNumberWithBothTablesTheSameOnEveryPaper) {
  // Paper width does not change the page: even at 48 columns the rules are 32 dashes long.
  const auto page = charsetTestPage(48);
  EXPECT_EQ(page, charsetTestPage(32));
  const std::string start = "\x1b@TURKCE KARAKTER TESTI\nDogru okunan satirin numarasini secin.\n" + std::string(32, '-') + "\n";
  EXPECT_TRUE(std::equal(start.begin(), start.end(), page.begin()));
  // One line of the page: table number 48 selected, labelled " 48 1254 : ", then the letters as
  // bytes of that table and a line feed.
  Bytes line{27, 116, 48};
  for (char c : std::string_view(" 48 1254 : ")) line.push_back(static_cast<std::uint8_t>(c));
  for (int b : {0xC7, 0xD0, 0xDD, 0xD6, 0xDE, 0xDC, 0x20, 0xE7, 0xF0, 0xFD, 0xF6, 0xFE, 0xFC, 0x0A}) line.push_back(static_cast<std::uint8_t>(b));
  EXPECT_TRUE(contains(page, line));
  Bytes end{27, 116, 0};
  end.insert(end.end(), 32, '-');
  for (int b : {10, 10, 10, 10, 29, 86, 66, 0}) end.push_back(static_cast<std::uint8_t>(b));
  // The page ends by switching back to table 0, a 32-dash rule, four line feeds and the cut,
  // compared from the back.
  EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), page.rbegin()));
  std::size_t numbers = 0;
  // Counts each 27,116 pair, that is, each table switch, anywhere in the page.
  for (std::size_t i = 0; i + 1 < page.size(); ++i) numbers += page[i] == 27 && page[i + 1] == 116;
  EXPECT_EQ(numbers, 25u); // 12 numbers × 2 tables, and the reset to 0
}
