/*
 * Registers the counter's sale-session methods: opening, resuming and releasing a check; adding,
 * editing, voiding and splitting lines; discounts, kitchen notes, the customer, and parking and
 * recalling. Each handler does its work inside withRuntime and answers through the session, and
 * refusing turns a DomainError into a refusal with its code. Steps that need an approving right go
 * through guarded with the right's name and the optional PIN, which calls the step with the
 * approver's id or nothing. Such steps may run after the handler returns, so they capture the
 * runtime by reference and the answer and params by value.
 */
#include "api/counter_methods.h"
#include "api/sale_params.h"

#include <algorithm>

namespace kuvel::api::counter {
namespace {

// What session.state answers: the current check, the user id and the table waiting, each null when
// absent.
struct SessionState {
  Nullable<domain::Check> check;
  Nullable<std::string> userId;
  Nullable<std::string> tableWaiting; // a table id
};
KUVEL_RECORD(SessionState, (check, userId, tableWaiting))

struct OpenRequest {
  std::optional<ServiceType> serviceType; // TAKEAWAY
  std::optional<std::string> tableId;
  std::optional<std::string> pickupName;
};
BOOST_DESCRIBE_STRUCT(OpenRequest, (), (serviceType, tableId, pickupName))

struct CheckChoice {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckChoice, (), (checkId))

struct GuardedCheckChoice : CheckChoice {
  std::optional<std::string> approvingPin;
};
// The base is named in the description, so checkId is read along with approvingPin.
BOOST_DESCRIBE_STRUCT(GuardedCheckChoice, (CheckChoice), (approvingPin))

struct ItemRequest {
  OrderedItem item;
};
BOOST_DESCRIBE_STRUCT(ItemRequest, (), (item))

struct Preview {
  Nullable<std::int64_t> totalMinor; // null when it cannot be priced
};
BOOST_DESCRIBE_STRUCT(Preview, (), (totalMinor))

struct CodeText {
  std::string text;
};
BOOST_DESCRIBE_STRUCT(CodeText, (), (text))

struct ResolvedCode {
  // A code text resolved to a product, with a label amount or milli quantity when the code carries
  // one; the fields match OrderedItem's of the same names.
  std::string productId;
  Nullable<std::int64_t> labelAmountMinor;
  Nullable<std::int64_t> quantityMilli;
};
BOOST_DESCRIBE_STRUCT(ResolvedCode, (), (productId, labelAmountMinor, quantityMilli))

struct LineEdit {
  std::string lineId;
  std::optional<std::int64_t> quantity;
  std::optional<std::string> note;
};
BOOST_DESCRIBE_STRUCT(LineEdit, (), (lineId, quantity, note))

// The check and the line an edit left (an edited or split-off copy has an id of its own).
struct LineAnswer {
  Nullable<domain::Check> check;
  std::string lineId;
};
KUVEL_RECORD(LineAnswer, (check, lineId))

struct LineVoid {
  std::string lineId;
  std::optional<std::string> reasonCode; // OTHER
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(LineVoid, (), (lineId, reasonCode, approvingPin))

struct LineSplit {
  std::string lineId;
  std::optional<std::int64_t> quantityMilli; // 1000
};
BOOST_DESCRIBE_STRUCT(LineSplit, (), (lineId, quantityMilli))

// A discount of a line (else of the whole check): a comp, a percentage or an amount.
struct DiscountAsked {
  std::optional<std::string> lineId;
  std::optional<bool> comp;
  std::optional<std::int64_t> percentBp;
  std::optional<std::int64_t> amountMinor;
};
KUVEL_RECORD(DiscountAsked, (lineId, comp, percentBp, amountMinor))

struct DiscountApplied : DiscountAsked {
  std::optional<std::string> reasonCode; // OTHER
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(DiscountApplied, (DiscountAsked), (reasonCode, approvingPin))

struct DiscountTaken {
  std::int64_t amountMinor = 0;
};
BOOST_DESCRIBE_STRUCT(DiscountTaken, (), (amountMinor))

struct CheckVoid {
  std::optional<std::string> reasonCode; // OTHER
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(CheckVoid, (), (reasonCode, approvingPin))

struct KitchenNoteText {
  std::string text;
};
BOOST_DESCRIBE_STRUCT(KitchenNoteText, (), (text))

struct CustomerChoice {
  CustomerRecord customer;
  std::optional<std::string> addressId; // the address delivered to
};
BOOST_DESCRIBE_STRUCT(CustomerChoice, (), (customer, addressId))

struct ParkRequest {
  std::optional<std::string> label;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(ParkRequest, (), (label, approvingPin))

domain::DiscountRequest discountOf(const DiscountAsked& asked) {
  domain::DiscountRequest request;
  request.lineId = asked.lineId;
  request.comp = asked.comp.value_or(false);
  request.percentBp = asked.percentBp;
  request.amountMinor = asked.amountMinor;
  return request;
}

// The discount, with the manual ones already on the same target, weighed against that target's
// undiscounted value (the line with its descendants, else the whole check). Raises the session's
// refusal without a current check.
staff::DiscountAmounts discountAmounts(const domain::CashierSession& session, const domain::DiscountRequest& request) {
  // Only the amount and the base go on, the pair that guarded receives for session.discount.
  const auto weight = session.discountWeight(request);
  return {weight.amountMinor, weight.baseMinor};
}

// A session action whose domain refusal answers its code and message.
template <class R, class F> void refusing(const Answer<Outcome<R>>& answer, F&& action) {
  try {
    action();
  } catch (const DomainError& error) {
    answer(refusalWithCode(error.code(), error.what()));
  }
}

// Captures runtime by reference, so the runtime must outlive the session's callback. A failed
// result answers the session's code and message; an ok one answers the current check.
auto openedReply(runtime::SaleRuntime& runtime, const Answer<CheckOutcome>& answer) {
  return [&runtime, answer](domain::SessionResult result) {
    if (!result.ok) return answer(refusalWithCode(result.code, result.message));
    answer(checkAnswer(runtime));
  };
}

void addOpening(ScreenApi& api, runtime::Boot& boot) {
  // Answers the state without changing anything.
  api.method<Empty, Outcome<SessionState>>("session.state", [&boot](const Empty&, Answer<Outcome<SessionState>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      answer(SessionState{checkNow(runtime), runtime.session().userId(), runtime.session().tableWaiting()});
    });
  });
  api.method<OpenRequest, CheckOutcome>("session.open", [&boot](const OpenRequest& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      domain::OpenCheckRequest request;
      request.serviceType = asked.serviceType.value_or(ServiceType::TAKEAWAY);
      request.tableId = asked.tableId;
      request.pickupName = asked.pickupName;
      // The session answers through the callback, which may run after this handler has returned.
      runtime.session().openCheck(std::move(request), openedReply(runtime, answer));
    });
  });
  api.method<Empty, CheckOutcome>("session.ensure", [&boot](const Empty&, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { runtime.session().ensureCheck(openedReply(runtime, answer)); });
  });
  api.method<CheckChoice, CheckOutcome>("session.resume", [&boot](const CheckChoice& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // An unknown id is refused without a code before the session is touched.
      const auto check = runtime.lookupCheck(asked.checkId);
      if (!check) return answer(refusal("Adisyon bulunamadı."));
      act(answer, runtime, [&] { runtime.session().resume(*check); });
    });
  });
  api.method<Empty, CheckOutcome>("session.release", [&boot](const Empty&, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { act(answer, runtime, [&] { runtime.session().release(); }); });
  });
}

void addLines(ScreenApi& api, runtime::Boot& boot) {
  api.method<ItemRequest, CheckOutcome>("session.addItem", [&boot](const ItemRequest& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Converted once and copied into add, which may run from ensureCheck's callback after this
      // handler returns.
      const auto item = orderItemOf(asked.item);
      auto add = [&runtime, answer, item] { act(answer, runtime, [&] { runtime.session().addItem(item); }); };
      // With a check open, the item goes on at once. Otherwise a check is ensured first, and its
      // refusal is answered instead of adding. For example, the first item on an empty counter
      // opens a check and then is added to it.
      if (runtime.session().current()) return add();
      runtime.session().ensureCheck([answer, add](domain::SessionResult result) {
        if (!result.ok) return answer(refusalWithCode(result.code, result.message));
        add();
      });
    });
  });
  // Prices an item without adding it, and ensures no check first.
  api.method<ItemRequest, Outcome<Preview>>("session.preview", [&boot](const ItemRequest& asked, Answer<Outcome<Preview>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { answer(Preview{runtime.session().previewTotal(orderItemOf(asked.item))}); });
  });
  api.method<CodeText, Outcome<ResolvedCode>>("session.resolveCode", [&boot](const CodeText& asked, Answer<Outcome<ResolvedCode>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto found = runtime.session().resolveCode(asked.text);
      // No match and a match without a product both answer the same refusal.
      if (!found || !found->product) return answer(refusal("Ürün bulunamadı."));
      answer(ResolvedCode{found->product->id, found->labelAmountMinor, found->quantityMilli});
    });
  });
  api.method<LineEdit, Outcome<LineAnswer>>("session.updateLine", [&boot](const LineEdit& edit, Answer<Outcome<LineAnswer>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      refusing(answer, [&] {
        // A domain refusal here answers its code instead of the line.
        const auto lineId = runtime.session().updateUnsentLine(edit.lineId, edit.quantity, edit.note);
        answer(LineAnswer{checkNow(runtime), lineId});
      });
    });
  });
  api.method<LineVoid, CheckOutcome>("session.voidLine", [&boot](const LineVoid& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Captures the params by value because guarded may call it later; the reason defaults to
      // OTHER.
      auto voidLine = [&runtime, answer, asked](std::optional<std::string> approvedBy) {
        act(answer, runtime, [&] { runtime.session().voidLine(asked.lineId, asked.reasonCode.value_or("OTHER"), approvedBy); });
      };
      // A line not yet sent is voided with no approver and no PIN; a sent one goes through
      // sale.void_sent_line.
      if (!runtime.session().lineSent(asked.lineId)) return voidLine(std::nullopt);
      guarded(runtime, answer, "sale.void_sent_line", asked.approvingPin, voidLine);
    });
  });
  api.method<LineSplit, Outcome<LineAnswer>>("session.splitLine", [&boot](const LineSplit& asked, Answer<Outcome<LineAnswer>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      refusing(answer, [&] {
        const auto lineId = runtime.session().splitLine(asked.lineId, asked.quantityMilli.value_or(1000));
        answer(LineAnswer{checkNow(runtime), lineId});
      });
    });
  });
  api.method<Empty, CheckOutcome>("session.sendToKitchen", [&boot](const Empty&, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { act(answer, runtime, [&] { runtime.session().sendToKitchen(); }); });
  });
  api.method<DiscountApplied, CheckOutcome>("session.discount", [&boot](const DiscountApplied& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Built before refusing. discountAmounts goes inside refusing because it raises the
      // session's refusal when there is no current check.
      const auto request = discountOf(asked);
      refusing(answer, [&] {
        const auto amounts = discountAmounts(runtime.session(), request);
        // The weighed amounts go to guarded along with the right's name, sale.discount.
        guarded(
            runtime, answer, "sale.discount", asked.approvingPin,
            [&runtime, answer, request, reason = asked.reasonCode.value_or("OTHER")](std::optional<std::string> approvedBy) {
              act(answer, runtime, [&] { runtime.session().applyDiscount(request, reason, approvedBy); });
            },
            amounts);
      });
    });
  });
  api.method<CheckVoid, CheckOutcome>("session.voidCheck", [&boot](const CheckVoid& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Only a check that has sent something to the kitchen needs the right to cancel checks.
      const auto* check = runtime.session().current();
      // Sent means an active line with a round id; voided lines never count. For example, a check
      // whose only line with a round was voided, plus some unsent lines, is voided with no
      // approval.
      const bool sent = check && std::any_of(check->lines.begin(), check->lines.end(), [](const domain::CheckLine& line) {
        return line.status == LineStatus::ACTIVE && line.roundId;
      });
      auto voidCheck = [&runtime, answer, reason = asked.reasonCode.value_or("OTHER")](std::optional<std::string> approvedBy) {
        act(answer, runtime, [&] { runtime.session().voidCheck(reason, approvedBy); });
      };
      // With no current check, sent is false, so voidCheck runs unguarded and the session decides
      // the outcome.
      if (!sent) return voidCheck(std::nullopt);
      guarded(runtime, answer, "sale.void_check", asked.approvingPin, voidCheck);
    });
  });
}

void addDetails(ScreenApi& api, runtime::Boot& boot) {
  api.method<DiscountAsked, Outcome<DiscountTaken>>("session.discountAmount", [&boot](const DiscountAsked& asked, Answer<Outcome<DiscountTaken>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Weighs the discount without applying it. With no current check, the session's refusal is
      // answered with its code.
      refusing(answer, [&] { answer(DiscountTaken{runtime.session().discountAmount(discountOf(asked))}); });
    });
  });
  api.method<KitchenNoteText, CheckOutcome>("session.kitchenNote", [&boot](const KitchenNoteText& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { act(answer, runtime, [&] { runtime.session().sendKitchenNote(asked.text); }); });
  });
  api.method<CustomerChoice, CheckOutcome>("session.customer", [&boot](const CustomerChoice& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto customer = customerOf(asked.customer);
      // An empty id or name answers a BAD_PARAMS error, not a refusal outcome.
      if (!customer) return answer.error({"BAD_PARAMS", "customer: id ve fullName gerekli"});
      act(answer, runtime, [&] { runtime.session().attachCustomer(*customer, asked.addressId); });
    });
  });
  api.method<ParkRequest, CheckOutcome>("session.park", [&boot](const ParkRequest& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Parking always goes through sale.hold. The approver is not used, and a refusal from park
      // answers its code.
      guarded(runtime, answer, "sale.hold", asked.approvingPin, [&runtime, answer, label = asked.label](std::optional<std::string>) {
        refusing(answer, [&] { answer(CheckAnswer{runtime.session().park(label)}); });
      });
    });
  });
  api.method<GuardedCheckChoice, CheckOutcome>("session.recall", [&boot](const GuardedCheckChoice& asked, Answer<CheckOutcome> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto check = runtime.lookupCheck(asked.checkId);
      if (!check) return answer(refusal("Adisyon bulunamadı."));
      // Both checks run before the PIN step, so a missing or unparked check never asks for a PIN.
      if (!check->parked) return answer(refusalWithCode("NOT_PARKED", "Bu adisyon beklemede değil."));
      guarded(runtime, answer, "sale.recall", asked.approvingPin, [&runtime, answer, checkId = asked.checkId](std::optional<std::string>) {
        // Looked up again: the check may have changed while the PIN was checked.
        const auto parked = runtime.lookupCheck(checkId);
        if (!parked) return answer(refusal("Adisyon bulunamadı."));
        if (!parked->parked) return answer(refusalWithCode("NOT_PARKED", "Bu adisyon beklemede değil."));
        act(answer, runtime, [&] {
          runtime.session().release(); // an empty new check is dropped, a started one stays open for the day
          // Recalls the copy looked up after the PIN, not the one found before it.
          runtime.session().recall(*parked);
        });
      });
    });
  });
}

} // namespace

// The three groups register distinct names, so their order changes nothing.
void addSessionMethods(ScreenApi& api, runtime::Boot& boot) {
  addOpening(api, boot);
  addLines(api, boot);
  addDetails(api, boot);
}

} // namespace kuvel::api::counter
