#pragma once
// Preset notes ("Az pişmiş", "Soğansız" ...) offered for a product, and toggling one in a note text.
#include <boost/describe/class.hpp>
#include <boost/json/value.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

struct NoteGroup {
  std::string id;
  std::string name;
  std::vector<std::string> notes;
  bool multiple = false;
  bool onKiosk = false;
  std::vector<std::string> productIds;
  std::vector<std::string> categoryIds;
};
BOOST_DESCRIBE_STRUCT(NoteGroup, (), (id, name, notes, multiple, onKiosk, productIds, categoryIds))

enum class NoteAudience { STAFF, KIOSK };

// Note groups from a settings value (catalog.note_groups, already through its parser).
std::vector<NoteGroup> readNoteGroups(const boost::json::value& value);

// Groups that name the product or one of its categories; for the kiosk only those shown there.
std::vector<NoteGroup> notesForProduct(std::span<const NoteGroup> groups, std::string_view productId,
                                       std::span<const std::string> categoryIds, NoteAudience audience = NoteAudience::STAFF);

// Removes the note when present; otherwise adds it last, first removing the other notes of a
// single-choice group. Parts are joined with ", " and the text is cut to 120 characters.
std::string toggleNote(std::string_view noteText, const NoteGroup& group, std::string_view note);

} // namespace kuvel
