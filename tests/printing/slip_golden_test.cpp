// The built-in templates with their sample records, as ESC/POS on 80 mm paper in cp857, byte for
// byte. The files under golden/ were made by this code and then read through by hand; set
// KUVEL_WRITE_GOLDEN=1 to write them again after an intended change, and read the difference.
#include "printing/builtin_templates.h"
#include "printing/escpos.h"
#include "printing/layout.h"
#include "printing/slip_samples.h"
#include "printing/template_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace kuvel::printing;

namespace {

std::string goldenPath(SlipType type, std::string_view extension) {
  return std::string(KUVEL_GOLDEN_DIR) + "/" + std::string(kuvel::enumName(type)) + std::string(extension);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void compareWithGolden(const std::string& path, const std::string& actual) {
  if (std::getenv("KUVEL_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  const std::string expected = readFile(path);
  ASSERT_FALSE(expected.empty()) << "no golden file " << path;
  EXPECT_EQ(actual.size(), expected.size());
  const auto [mine, theirs] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  EXPECT_TRUE(mine == actual.end() && theirs == expected.end()) << path << " differs from byte " << (mine - actual.begin());
}

class BuiltinSlip : public ::testing::TestWithParam<SlipType> {};

} // namespace

TEST_P(BuiltinSlip, PrintsItsSampleByteForByte) {
  const PrintDoc doc = renderTemplate(builtinTemplate(GetParam()), sampleRecord(GetParam()));
  const Bytes bytes = encodeEscPos(doc, {48, CodePage::CP857, std::nullopt});
  compareWithGolden(goldenPath(GetParam(), ".bin"), std::string(bytes.begin(), bytes.end()));
  // The preview beside it makes the golden bytes easy to read and review.
  compareWithGolden(goldenPath(GetParam(), ".txt"), previewText(doc, 48) + "\n");
}

INSTANTIATE_TEST_SUITE_P(AllTypes, BuiltinSlip, ::testing::ValuesIn(slipTypes),
                         [](const auto& info) { return std::string(kuvel::enumName(info.param)); });
