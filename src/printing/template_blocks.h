#pragma once
// The slip designer's view of a template: one block per template line (sections hold their lines),
// and the exact conversions between template text and blocks. Parsing never fails: a line the
// blocks cannot express stays a RAW block and is written back as it was.
#include "base/clock.h"
#include "printing/print_doc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::printing {

enum class BlockKind { TEXT, COLS, RULE, QR, FEED, CUT, DRAWER, SECTION, RAW };

// The fields a kind does not use keep their defaults.
struct SlipBlock {
  std::string id;
  BlockKind kind = BlockKind::TEXT;
  std::string text; // TEXT (with its fields), RAW (the line as written)
  Align align = Align::LEFT;
  bool bold = false; // TEXT, COLS
  TextSize size = TextSize::NORMAL; // TEXT, COLS
  bool invert = false;
  std::string left, right; // COLS
  std::optional<std::string> middle;
  bool heavy = false; // RULE: "===" rather than "---"
  std::string value;  // QR
  int lines = 1;      // FEED: 1 to 9
  std::string name;   // SECTION
  bool negate = false;
  std::vector<SlipBlock> children;

  bool operator==(const SlipBlock&) const = default;
};

// Block ids unique in an editor session: "b", the time in base 36 and a running number in base 36.
class BlockIds {
public:
  explicit BlockIds(const Clock& clock) : clock_(clock) {}
  std::string next();

private:
  const Clock& clock_;
  std::uint64_t counter_ = 0;
};

std::vector<SlipBlock> parseTemplateBlocks(std::string_view text, BlockIds& ids);
std::string serializeBlocks(const std::vector<SlipBlock>& blocks);

// A fresh block: TEXT with the token or "Yeni satır" (centred), COLS "Sol" and the token or "Sağ",
// QR with the token or "{{qr}}", SECTION named by the token or "items"; the others empty.
SlipBlock newBlock(BlockKind kind, BlockIds& ids, std::optional<std::string> tokenOrName = std::nullopt);

} // namespace kuvel::printing
