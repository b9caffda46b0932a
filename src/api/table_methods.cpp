/*
 * Registers the table-service methods: the floor view, starting a table, moving and merging
 * checks, the service lists with their served and stand-returned marks, and printing or sending
 * the current check to the register. Most methods run inside withRuntime and read the floor plan
 * from the runtime's catalog and the checks the runtime knows. They test for a refusal before
 * changing anything. Moves and merges also pass a permission guard and read their state again
 * inside its callback. Changes that produce events call kickUpload. Printing and register sends
 * run through the upload loop's kick when there is one, so the outbox goes up first.
 */
#include "api/table_methods.h"
#include "api/counter_methods.h"
#include "api/upload_kick.h"

#include "domain/table_rules.h"
#include "runtime/table_views.h"
#include "sync/hub_api_printing.h"

namespace json = boost::json;

namespace kuvel::runtime {
KUVEL_RECORD_NAME(FloorTable)
KUVEL_RECORD_NAME(FloorArea)
KUVEL_RECORD_NAME(ReadyToServe)
KUVEL_RECORD_NAME(StandOnTable)
KUVEL_RECORD_NAME(ServiceLists)
} // namespace kuvel::runtime

namespace kuvel::api {
namespace {

using counter::guarded;
using counter::withRuntime;

struct Floor {
  std::vector<runtime::FloorArea> areas; // empty without a floor plan
};
KUVEL_RECORD(Floor, (areas))

struct TableChoice {
  std::string tableId;
};
BOOST_DESCRIBE_STRUCT(TableChoice, (), (tableId))

struct TableWaiting {
  std::string tableId;
  std::string tableName;
};
KUVEL_RECORD(TableWaiting, (tableId, tableName))

struct MoveAsked {
  std::string checkId;
  std::string tableId; // a free table
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(MoveAsked, (), (checkId, tableId, approvingPin))

struct Moved {
  std::int64_t displayNumber = 0;
  std::string tableName;
};
KUVEL_RECORD(Moved, (displayNumber, tableName))

struct MergeAsked {
  std::string sourceCheckId;
  std::string tableId; // the busy table whose check takes the source in
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(MergeAsked, (), (sourceCheckId, tableId, approvingPin))

struct Merged {
  std::int64_t sourceDisplayNumber = 0;
  std::int64_t targetDisplayNumber = 0;
  std::string tableName;
};
KUVEL_RECORD(Merged, (sourceDisplayNumber, targetDisplayNumber, tableName))

struct CheckRef {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckRef, (), (checkId))

struct RegisterSent {
  std::string message;
  std::vector<std::string> warnings; // terminals that did not get it
};
KUVEL_RECORD(RegisterSent, (message, warnings))

constexpr const char* kNoLines = "Adisyonda ürün yok";
constexpr const char* kUnsentLines =
    "Önce yeni ürünleri mutfağa gönderin; yazarkasaya giden hesap mutfağa giden siparişle aynı olmalı.";
constexpr const char* kNotSaved = "Kaydedilemedi";

// Gives JSON null while the runtime has no catalog.
json::value floorPlanOf(runtime::SaleRuntime& runtime) {
  const auto catalog = runtime.catalog();
  return catalog ? catalog->floorPlan : json::value(nullptr);
}

// Only top-level lines with ACTIVE status count; child lines and lines in any other status are
// ignored by the readiness checks.
bool activeLine(const domain::CheckLine& line) { return !line.parentLineId && line.status == LineStatus::ACTIVE; }

// Why the current check may not leave for the register or the printer yet: no lines, or (for the
// register) lines the kitchen has not had.
std::optional<std::string> checkNotReady(const domain::Check& check, bool needsAllSent) {
  const auto& lines = check.lines;
  // Example: a check whose only active line has no roundId passes for printing (needsAllSent
  // false) but is refused with kUnsentLines when sent to the register.
  if (std::none_of(lines.begin(), lines.end(), activeLine)) return kNoLines;
  if (needsAllSent && std::any_of(lines.begin(), lines.end(), [](const auto& line) { return activeLine(line) && !line.roundId; }))
    return kUnsentLines;
  return std::nullopt;
}

// The person the ready list is narrowed to: only while sign-in is in use and someone is signed in.
std::optional<std::string> servingPerson(runtime::SaleRuntime& runtime) {
  const auto* person = runtime.staff().current();
  // Unlike tables.floor, which passes the current person whenever one exists, this passes no one
  // while sign-in is off.
  if (!runtime.staff().enabled() || !person) return std::nullopt;
  return person->userId;
}

// A served order or a returned stand goes through the outbox like every other event of this device,
// so the device keeps one unbroken sequence on the hub; it is pushed up at once.
Done served(runtime::SaleRuntime& runtime, const domain::SessionResult& result) {
  // An empty failure message falls back to kNotSaved. The upload is kicked only on success.
  if (!result.ok) return Done::refused(result.message.empty() ? kNotSaved : result.message);
  kickUpload(runtime);
  return Done::done();
}

void addFloorMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<Floor>>("tables.floor", [&boot](const Empty&, Answer<Outcome<Floor>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* person = runtime.staff().current();
      const auto checks = runtime.knownChecks();
      answer(Floor{runtime::floorView(floorPlanOf(runtime), checks, runtime.clock().now(),
                                      person ? std::optional(person->userId) : std::nullopt)});
    });
  });
  api.method<TableChoice, Outcome<TableWaiting>>("session.beginTable", [&boot](const TableChoice& asked, Answer<Outcome<TableWaiting>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto plan = floorPlanOf(runtime);
      // The table must exist in the current plan; a busy table is refused using its own name.
      const auto place = runtime::tableOf(plan, asked.tableId);
      if (!place) return answer(refusal("Masa bulunamadı."));
      const auto checks = runtime.knownChecks();
      if (domain::checkAtTable(checks, asked.tableId)) return answer(refusal(place->name + " dolu"));
      runtime.session().beginTable(asked.tableId);
      answer(TableWaiting{place->id, place->name});
    });
  });
  api.method<MoveAsked, Outcome<Moved>>("session.transferTable", [&boot](const MoveAsked& asked, Answer<Outcome<Moved>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto plan = floorPlanOf(runtime);
      const auto checks = runtime.knownChecks();
      // moveRefusal runs before the guard, so no approval is asked for a move it already refuses.
      if (const auto refused = runtime::moveRefusal(plan, checks, asked.checkId, asked.tableId)) return answer(refusal(*refused));
      guarded(runtime, answer, "table.move", asked.approvingPin, [&runtime, asked, answer, plan](std::optional<std::string>) {
        // The checks are read again because the guard may answer on a later turn, after an
        // approving PIN is checked.
        const auto checks = runtime.knownChecks();
        const auto moved = runtime.session().transferTable(asked.checkId, asked.tableId, checks);
        if (!moved.ok) return answer(refusalWithCode(moved.code, moved.message));
        // The display number is read before release(); it falls back to 0 when there is no current
        // check.
        const auto displayNumber = runtime.session().current() ? runtime.session().current()->displayNumber : 0;
        runtime.session().release();
        kickUpload(runtime);
        answer(Moved{displayNumber, runtime::tableOf(plan, asked.tableId)->name});
      });
    });
  });
  api.method<MergeAsked, Outcome<Merged>>("session.mergeChecks", [&boot](const MergeAsked& asked, Answer<Outcome<Merged>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto plan = floorPlanOf(runtime);
      const auto checks = runtime.knownChecks();
      // Either a refusal or a target check comes back; only the target's id is captured, by value,
      // for the guard's callback.
      const auto target = runtime::mergeTarget(plan, checks, asked.sourceCheckId, asked.tableId);
      if (target.refusal) return answer(refusal(*target.refusal));
      guarded(runtime, answer, "table.merge", asked.approvingPin,
              [&runtime, asked, answer, plan, targetId = target.check->id](std::optional<std::string>) {
                // Both checks are looked up again inside the guard, and these copies, taken before
                // the merge, supply the display numbers in the answer.
                const auto source = runtime.lookupCheck(asked.sourceCheckId);
                const auto into = runtime.lookupCheck(targetId);
                if (!source || !into) return answer(refusal("sipariş bulunamadı"));
                const auto merged = runtime.session().mergeChecks(asked.sourceCheckId, targetId);
                if (!merged.ok) return answer(refusalWithCode(merged.code, merged.message));
                kickUpload(runtime);
                answer(Merged{source->displayNumber, into->displayNumber, runtime::tableOf(plan, asked.tableId)->name});
              });
    });
  });
}

void addServiceMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<runtime::ServiceLists>>("tables.service", [&boot](const Empty&, Answer<Outcome<runtime::ServiceLists>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto checks = runtime.knownChecks();
      // The service lists are narrowed to servingPerson, so with sign-in off or no one signed in
      // they are not narrowed to anyone.
      answer(runtime::serviceLists(checks, floorPlanOf(runtime), servingPerson(runtime)));
    });
  });
  api.method<CheckRef, Done>("tables.served", [&boot](const CheckRef& asked, Answer<Done> answer) {
    // Neither mark uses withRuntime or a permission guard; both answer Done directly.
    auto* runtime = boot.saleRuntime();
    if (!runtime) return answer(Done::refused(counter::kNotConfigured));
    answer(served(*runtime, runtime->session().markServed(asked.checkId)));
  });
  api.method<CheckRef, Done>("tables.standReturned", [&boot](const CheckRef& asked, Answer<Done> answer) {
    auto* runtime = boot.saleRuntime();
    if (!runtime) return answer(Done::refused(counter::kNotConfigured));
    answer(served(*runtime, runtime->session().markStandReturned(asked.checkId)));
  });
}

void addCheckMethods(ScreenApi& api, runtime::Boot& boot) {
  // The current check's order slip, printed by the hub once the outbox has gone up.
  api.method<Empty, Outcome<Empty>>("waiter.printCheck", [&boot](const Empty&, Answer<Outcome<Empty>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      if (!check) return answer(refusal(kNoLines));
      // Printing only needs some active line; it does not require every line to have reached the
      // kitchen.
      if (const auto refused = checkNotReady(*check, false)) return answer(refusal(*refused));
      // The print step captures the hub link, the check id and the answer by value, never the
      // check pointer, because it may run after the upload.
      const auto print = [hub = runtime.hubSend(), checkId = check->id, answer] {
        sync::PrintingApi(HubCaller(hub)).print(sync::OrderSlipPrint{checkId, std::nullopt, true}, [answer](HubResult<Accepted> printed) {
          if (printed.ok()) return answer(Empty{});
          answer(refusal("Adisyon yazdırılamadı (yazıcı tanımlı değil ya da hub yok)"));
        });
      };
      // With an upload loop the print runs through its kick; without one it prints at once.
      if (auto* upload = runtime.upload()) return upload->kick(print);
      print();
    });
  });
  // The current check to the store's fiscal register, once the kitchen has every line of it.
  api.method<Empty, Outcome<RegisterSent>>("waiter.sendToRegister", [&boot](const Empty&, Answer<Outcome<RegisterSent>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      if (!check) return answer(refusal(kNoLines));
      if (const auto refused = checkNotReady(*check, true)) return answer(refusal(*refused));
      // Unlike print, send captures the runtime by reference; the check id and the answer are
      // captured by value.
      const auto send = [&runtime, checkId = check->id, answer] {
        runtime.tsm().send(checkId, [answer](fiscal::TsmAnswer sent) {
          if (!sent.ok) return answer(refusal(sent.message));
          RegisterSent result{sent.message, {}};
          // Warnings come only from string entries of an array in the answer's data; any other
          // entry or shape is ignored.
          if (const auto* missed = sent.data.if_array())
            for (const auto& entry : *missed)
              if (entry.is_string()) result.warnings.emplace_back(entry.get_string());
          answer(result);
        });
      };
      if (auto* upload = runtime.upload()) return upload->kick(send);
      send();
    });
  });
}

} // namespace

// The floor methods are added first, then the service methods, then the check methods.
void addTableMethods(ScreenApi& api, runtime::Boot& boot) {
  addFloorMethods(api, boot);
  addServiceMethods(api, boot);
  addCheckMethods(api, boot);
}

} // namespace kuvel::api
