/*
 * Reads shift records from hub JSON and wraps the four shift routes: the current shift, opening,
 * pay-in or pay-out movements, and closing with counted cash. Each sending method first runs its
 * inputs through a RequestCheck; a refusal is reported through `done` and no request is made.
 * Otherwise it posts and reads the answer's `shift` member with readShift. readShift rejects the
 * whole record when a required field, any breakdown count or any movement amount cannot be read,
 * so one bad entry makes the answer unreadable.
 */
#include "sync/hub_api_shift.h"

#include "sync/hub_api_checks.h"

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Reader for the post routes: unlike current(), an answer without a `shift` member gives nothing
// rather than "no shift".
std::optional<Shift> readShiftAnswer(const json::value& body) {
  const auto* shift = memberOf(body, "shift");
  return shift ? readShift(*shift) : std::nullopt;
}

} // namespace

// Only `id` and `openingFloatMinor` are required; other texts fall back to empty strings and the
// optional fields stay unset.
std::optional<Shift> readShift(const json::value& record) {
  auto id = textAt(record, "id");
  auto opening = integerAt(record, "openingFloatMinor");
  if (!id || !opening) return std::nullopt;
  // Positional initialisation follows Shift's member order; the two trailing braces are the
  // breakdown and movements filled in below.
  Shift shift{*id,
              textAt(record, "deviceId").value_or(""),
              textAt(record, "openedByUserId"),
              textAt(record, "openedAt").value_or(""),
              textAt(record, "businessDate").value_or(""),
              *opening,
              textAt(record, "closedAt"),
              textAt(record, "closedByUserId"),
              integerAt(record, "expectedMinor"),
              integerAt(record, "countedMinor"),
              integerAt(record, "differenceMinor"),
              {},
              {}};
  // A missing breakdown leaves the map empty, but a present one with any non-integer count rejects
  // the record, e.g. {"200": 3, "100": "2"} reads as nothing.
  if (const auto breakdown = objectAt(record, "breakdown")) {
    for (const auto& [denomination, count] : *breakdown) {
      if (!count.is_int64()) return std::nullopt;
      shift.breakdown.emplace(denomination, count.get_int64());
    }
  }
  // A missing `movements` array reads as no movements; a movement without an integer `amountMinor`
  // rejects the record, while its other texts default to "".
  for (const auto& entry : arrayAt(record, "movements").value_or(json::array{})) {
    const auto amount = integerAt(entry, "amountMinor");
    if (!amount) return std::nullopt;
    shift.movements.push_back({textAt(entry, "id").value_or(""), textAt(entry, "kind").value_or(""), *amount, textAt(entry, "reason").value_or(""),
                               textAt(entry, "userId"), textAt(entry, "at").value_or("")});
  }
  return shift;
}

void ShiftApi::current(HubDone<std::optional<Shift>> done) {
  hub_.get<std::optional<Shift>>(
      "/v1/shifts/current",
      [](const json::value& body) -> std::optional<std::optional<Shift>> {
        // Three outcomes: no `shift` member or an unreadable one gives an unreadable answer (outer
        // nothing); JSON null gives an answer holding no shift; otherwise the read shift.
        const auto* shift = memberOf(body, "shift");
        if (!shift) return std::nullopt;
        if (shift->is_null()) return std::optional<Shift>();
        auto read = readShift(*shift);
        if (!read) return std::nullopt;
        return read;
      },
      std::move(done));
}

void ShiftApi::open(const std::optional<std::string>& userId, std::int64_t openingFloatMinor, const std::string& businessDate, HubDone<Shift> done) {
  RequestCheck check;
  // The opening float may be 0 up to 100,000,000 minor units; the user id, when given, up to 64
  // characters.
  check.textIfGiven(userId, 0, 64, "Kullanıcı").integer(openingFloatMinor, 0, 100'000'000, "Açılış kasası").date(businessDate, "İş günü");
  if (check.refused(done)) return;
  // textOrNull turns an absent user id into a JSON null.
  const json::object body{{"userId", textOrNull(userId)}, {"openingFloatMinor", openingFloatMinor}, {"businessDate", businessDate}};
  hub_.post<Shift>("/v1/shifts/open", body, readShiftAnswer, std::move(done));
}

void ShiftApi::movement(const ShiftMovementRequest& movement, HubDone<Shift> done) {
  RequestCheck check;
  // The amount must be at least 1, so a zero movement is refused; the reason is checked trimmed, 2
  // to 120 characters.
  check.oneOf(movement.kind, {"PAY_IN", "PAY_OUT"}, "Hareket türü")
      .integer(movement.amountMinor, 1, 100'000'000, "Tutar")
      .trimmedText(movement.reason, 2, 120, "Açıklama")
      .textIfGiven(movement.userId, 0, 64, "Kullanıcı");
  if (check.refused(done)) return;
  const json::object body{{"kind", movement.kind}, {"amountMinor", movement.amountMinor}, {"reason", movement.reason}, {"userId", textOrNull(movement.userId)}};
  hub_.post<Shift>("/v1/shifts/movement", body, readShiftAnswer, std::move(done));
}

void ShiftApi::close(const std::optional<std::string>& userId, const std::map<std::string, std::int64_t>& breakdown, HubDone<Shift> done) {
  RequestCheck check;
  check.textIfGiven(userId, 0, 64, "Kullanıcı");
  json::object counts;
  // Every count is checked on the same RequestCheck, so a single count outside 0 to 100,000
  // refuses the whole close; `counts` is built meanwhile but only sent when nothing was refused.
  // An empty breakdown sends an empty object.
  for (const auto& [denomination, count] : breakdown) {
    check.integer(count, 0, 100'000, "Adet");
    counts[denomination] = count;
  }
  if (check.refused(done)) return;
  hub_.post<Shift>("/v1/shifts/close", json::object{{"userId", textOrNull(userId)}, {"breakdown", std::move(counts)}}, readShiftAnswer, std::move(done));
}

} // namespace kuvel::sync
