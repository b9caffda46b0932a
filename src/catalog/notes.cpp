/*
 * Reads preset note groups from a settings value, picks the groups that apply to one product, and
 * edits a free note text against one group. readNoteGroups turns JSON into NoteGroup values,
 * notesForProduct filters them by product, category and audience, and toggleNote splits the text
 * on commas, adds or removes one note, then rejoins and cuts it.
 */
#include "catalog/notes.h"

#include "base/turkish_text.h"
#include "catalog/json_read.h"

#include <algorithm>

namespace kuvel {

std::vector<NoteGroup> readNoteGroups(const boost::json::value& value) {
  std::vector<NoteGroup> groups;
  // Any read failure returns an empty list, dropping groups already read.
  if (!json_read::read(value, groups)) return {};
  return groups;
}

std::vector<NoteGroup> notesForProduct(std::span<const NoteGroup> groups, std::string_view productId,
                                       std::span<const std::string> categoryIds, NoteAudience audience) {
  std::vector<NoteGroup> offered;
  for (const auto& g : groups) {
    // Staff see every group; the kiosk sees only groups flagged onKiosk.
    if (audience == NoteAudience::KIOSK && !g.onKiosk) continue;
    bool forProduct = std::find(g.productIds.begin(), g.productIds.end(), productId) != g.productIds.end();
    // One of the product's categories listed by the group is enough.
    bool forCategory = std::any_of(categoryIds.begin(), categoryIds.end(), [&](const std::string& c) {
      return std::find(g.categoryIds.begin(), g.categoryIds.end(), c) != g.categoryIds.end();
    });
    if (forProduct || forCategory) offered.push_back(g);
  }
  return offered;
}

std::string toggleNote(std::string_view noteText, const NoteGroup& group, std::string_view note) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The `<=` lets an empty text or a trailing comma run one last pass; the empty piece it yields
  // is dropped.
  while (start <= noteText.size()) {
    auto comma = noteText.find(',', start);
    auto part = trimmed(noteText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!part.empty()) parts.emplace_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Parts are compared exactly after trimming, so a different case counts as another note.
  auto present = std::find(parts.begin(), parts.end(), note);
  if (present != parts.end()) {
    parts.erase(present);
  } else {
    // Every part equal to any of the group's notes goes, so one choice replaces the previous one.
    if (!group.multiple)
      std::erase_if(parts, [&](const std::string& p) { return std::find(group.notes.begin(), group.notes.end(), p) != group.notes.end(); });
    parts.emplace_back(note);
  }
  std::string joined;
  for (const auto& p : parts) {
    if (!joined.empty()) joined += ", ";
    joined += p;
  }
  // Cut at 120 characters, never inside a character.
  std::size_t characters = 0, at = 0;
  for (; at < joined.size(); ++at) {
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) count; the loop stops on the
    // lead byte of the 121st character, so resize keeps exactly 120 whole characters.
    if ((static_cast<unsigned char>(joined[at]) & 0xc0) != 0x80 && ++characters > 120) break;
  }
  joined.resize(at);
  return joined;
}

} // namespace kuvel
