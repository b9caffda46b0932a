/*
 * Registers the counter's cash-shift methods on the screen API. These read the open shift, total a
 * drawer count, open and close a shift, and record pay-ins and pay-outs. Every method except the
 * count goes through onShift, which hands the action a ShiftApi over the hub link only after the
 * runtime and permission checks pass. Each hub reply comes back through a callback that turns a
 * failure into a refusal via refusalOf, and a returned shift into a ShiftView. Drawer counts go
 * through domain::readCashCount first, so a count it rejects never reaches the hub.
 */
#include "api/shift_methods.h"

#include "api/counter_methods.h"
#include "base/hub_route.h"
#include "base/money_text.h"
#include "domain/cash_count.h"
#include "sync/hub_api_shift.h"

#include <map>
#include <vector>

namespace kuvel::api {
namespace {

// One pay-in or pay-out, copied one for one from the hub's shift by viewOf.
struct ShiftMove {
  std::string id;
  std::string kind; // PAY_IN or PAY_OUT
  std::int64_t amountMinor = 0;
  std::string reason;
  std::string at;
};
KUVEL_RECORD(ShiftMove, (id, kind, amountMinor, reason, at))

// A shift as the counter shows it; the closing figures are the hub's, set once it is closed.
struct ShiftView {
  std::string openedAt;
  std::int64_t openingFloatMinor = 0;
  std::vector<ShiftMove> movements;
  Nullable<std::string> closedAt;
  Nullable<std::int64_t> expectedMinor;
  Nullable<std::int64_t> countedMinor;
  Nullable<std::int64_t> differenceMinor;
};
KUVEL_RECORD(ShiftView, (openedAt, openingFloatMinor, movements, closedAt, expectedMinor, countedMinor, differenceMinor))

struct ShiftState {
  Nullable<ShiftView> shift; // null: no open shift on this counter
  // Set only after an open, movement or close succeeds; shift.current leaves it empty.
  std::optional<std::string> message;
};
KUVEL_RECORD(ShiftState, (shift, message))

struct CountRow {
  std::int64_t denominationMinor = 0;
  std::string label; // "200 ₺", "50 kr"
  std::int64_t count = 0;
  // The denomination times the pieces counted: for example, 3 pieces of a 20000 denomination give
  // 60000.
  std::int64_t amountMinor = 0;
};
KUVEL_RECORD(CountRow, (denominationMinor, label, count, amountMinor))

struct CountTotal {
  std::vector<CountRow> rows; // every denomination, largest first
  std::int64_t totalMinor = 0;
};
KUVEL_RECORD(CountTotal, (rows, totalMinor))

// Pieces counted per denomination, keyed by the denomination in minor units as text.
struct Counted {
  // shift.count finds each row by std::to_string of the denomination, so a key only fills its row
  // when it is written exactly that way, with no leading zeros or separators.
  std::map<std::string, std::int64_t> counts;
};
BOOST_DESCRIBE_STRUCT(Counted, (), (counts))

struct MovementAsked {
  std::string kind;   // PAY_IN or PAY_OUT
  std::string amount; // lira as typed: "12,5"
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(MovementAsked, (), (kind, amount, reason))

constexpr const char* kNoHub = "Hub'a ulaşılamadı; işlem yapılamadı";

// Handed to every HubCaller built here; it ignores the int it gets and always gives the same text.
std::string notDone(int) { return "İşlem yapılamadı"; }

ShiftView viewOf(const sync::Shift& shift) {
  ShiftView view{shift.openedAt, shift.openingFloatMinor, {}, shift.closedAt, shift.expectedMinor, shift.countedMinor, shift.differenceMinor};
  for (const auto& move : shift.movements) view.movements.push_back({move.id, move.kind, move.amountMinor, move.reason, move.at});
  return view;
}

// Uses the hub's own refusal message when there is one and it is not empty; a missing refusal or a
// blank message both fall back to kNoHub.
template <class T> Refusal refusalOf(const HubResult<T>& result) {
  const auto* refused = result.refusal();
  return refusal(refused && !refused->message.empty() ? refused->message : kNoHub);
}

// Runs `act` with the counter's runtime and its shift routes, once the signed-in person may use
// the shift section.
template <class F> void onShift(runtime::Boot& boot, const Answer<Outcome<ShiftState>>& answer, F&& act) {
  counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    // The counter check comes before the permission check, so a runtime that is not a counter is
    // refused for that reason even when the person holds tab.shift.
    if (!runtime.isCounter()) return answer(refusal("Vardiya yalnız kasada açılır."));
    if (!runtime.staff().can("tab.shift")) return answer(refusal("Vardiya işlemleri için yetkiniz yok."));
    // A fresh ShiftApi is built for each call over the runtime's current hub link.
    act(runtime, sync::ShiftApi(HubCaller(runtime.hubSend(), notDone)));
  });
}

// Answers the shift the hub sent back, with `message` on success.
HubDone<sync::Shift> answerShift(const Answer<Outcome<ShiftState>>& answer, std::string message) {
  // The answer and the message are captured by value because the hub replies on a later turn,
  // after this function has returned.
  return [answer, message = std::move(message)](HubResult<sync::Shift> done) {
    if (!done.ok()) return answer(refusalOf(done));
    answer(ShiftState{viewOf(*done.value()), message});
  };
}

std::optional<std::string> userOf(runtime::SaleRuntime& runtime) {
  const auto* person = runtime.staff().current();
  return person ? std::optional(person->userId) : std::nullopt;
}

} // namespace

void addShiftMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<ShiftState>>("shift.current", [&boot](const Empty&, Answer<Outcome<ShiftState>> answer) {
    onShift(boot, answer, [&](runtime::SaleRuntime&, sync::ShiftApi shifts) {
      // A successful read with no shift open answers a null shift, not a refusal; only a failed
      // hub read refuses.
      shifts.current([answer](HubResult<std::optional<sync::Shift>> read) {
        if (!read.ok()) return answer(refusalOf(read));
        const auto& shift = *read.value();
        answer(ShiftState{shift ? Nullable<ShiftView>(viewOf(*shift)) : Nullable<ShiftView>(), std::nullopt});
      });
    });
  });

  // Pure arithmetic: it needs no runtime, no counter and no permission, and it never calls the
  // hub.
  api.method<Counted, Outcome<CountTotal>>("shift.count", [](const Counted& asked, Answer<Outcome<CountTotal>> answer) {
    const auto read = domain::readCashCount(asked.counts);
    if (const auto* refused = std::get_if<std::string>(&read)) return answer(refusal(*refused));
    // The total comes from readCashCount, while the rows are rebuilt from the raw counts.
    CountTotal total{{}, std::get<domain::CashCount>(read).totalMinor};
    // Every known denomination gets a row, with 0 pieces when its key is absent; a key that
    // matches no denomination produces no row.
    for (const auto denomination : domain::kCashDenominations) {
      const auto found = asked.counts.find(std::to_string(denomination));
      const auto pieces = found == asked.counts.end() ? 0 : found->second;
      total.rows.push_back({denomination, domain::denominationLabel(denomination), pieces, denomination * pieces});
    }
    answer(total);
  });

  api.method<Counted, Outcome<ShiftState>>("shift.open", [&boot](const Counted& asked, Answer<Outcome<ShiftState>> answer) {
    onShift(boot, answer, [&](runtime::SaleRuntime& runtime, sync::ShiftApi shifts) {
      const auto read = domain::readCashCount(asked.counts);
      if (const auto* refused = std::get_if<std::string>(&read)) return answer(refusal(*refused));
      // The opening float is the counted total. The user is null when nobody is signed in.
      shifts.open(userOf(runtime), std::get<domain::CashCount>(read).totalMinor, runtime.businessDate(), answerShift(answer, "Vardiya açıldı"));
    });
  });

  api.method<MovementAsked, Outcome<ShiftState>>("shift.movement", [&boot](const MovementAsked& asked, Answer<Outcome<ShiftState>> answer) {
    onShift(boot, answer, [&](runtime::SaleRuntime& runtime, sync::ShiftApi shifts) {
      // The kind is compared exactly, so a lowercase "pay_in" is refused.
      if (asked.kind != "PAY_IN" && asked.kind != "PAY_OUT") return answer(refusal("Kasa girişi ya da çıkışı seçin."));
      const auto amount = parseMoneyText(asked.amount);
      // An amount that cannot be parsed, is zero or is negative is refused before the hub is
      // called.
      if (!amount || *amount <= 0) return answer(refusal("Geçerli bir tutar girin."));
      // An empty reason is refused too, because find_first_not_of on an empty string gives npos.
      // Only spaces are treated as blank; a reason made only of tabs passes.
      if (asked.reason.find_first_not_of(' ') == std::string::npos) return answer(refusal("Neden yazın."));
      const auto done = asked.kind == "PAY_IN" ? "Kasa girişi kaydedildi" : "Kasa çıkışı kaydedildi";
      shifts.movement({asked.kind, *amount, asked.reason, userOf(runtime)}, answerShift(answer, done));
    });
  });

  api.method<Counted, Outcome<ShiftState>>("shift.close", [&boot](const Counted& asked, Answer<Outcome<ShiftState>> answer) {
    onShift(boot, answer, [&](runtime::SaleRuntime& runtime, sync::ShiftApi shifts) {
      const auto read = domain::readCashCount(asked.counts);
      if (const auto* refused = std::get_if<std::string>(&read)) return answer(refusal(*refused));
      // Unlike shift.open, which sends only the total, closing sends the full per-denomination
      // breakdown.
      shifts.close(userOf(runtime), std::get<domain::CashCount>(read).breakdown, answerShift(answer, "Vardiya kapandı"));
    });
  });
}

} // namespace kuvel::api
