/*
 * Registers the counter screen's customer-account methods: a form id, reading an account,
 * collecting a debt, paying out a credit, listing moves and reversing a document. Every method
 * first passes `onAccounts`, which requires a counter runtime and the `tab.accounts` permission.
 * `accounts.read` keeps the account per form in `ChosenAccounts`. Collect and pay only act on that
 * kept copy, found by their `id` (the form id) and account id, so reading must come first. A
 * collection is approved by PIN, taken on the register when the account has open items, booked on
 * the hub, and gets a printed slip only when the register gave no receipt.
 */
#include "api/account_methods.h"
#include "api/upload_kick.h"

#include "api/counter_methods.h"
#include "base/hub_route.h"
#include "base/ids.h"
#include "base/money_text.h"
#include "sync/hub_api_customers.h"
#include "sync/hub_api_printing.h"

#include <map>
#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

// Shown whenever a hub call fails without a refusal message from the hub.
constexpr const char* kNoHub = "Mağaza sunucusuna ulaşılamadı.";

// Turns an HTTP status into the text `HubCaller` reports, e.g. 502 gives "HTTP 502".
std::string httpStatus(int status) { return "HTTP " + std::to_string(status); }

struct FormId {
  std::string id; // one per form: every try of the same collection or payment sends it
};
KUVEL_RECORD(FormId, (id))

struct AccountAsked {
  std::string accountId;
  std::string formId; // the form the account is chosen on
};
BOOST_DESCRIBE_STRUCT(AccountAsked, (), (accountId, formId))

struct AccountRead {
  json::object account; // the hub's record with its `openItems`
  std::string balanceText;
  std::int64_t debtMinor = 0;   // the whole debt a collection takes when no amount is typed
  std::int64_t creditMinor = 0; // the whole credit a payment gives when no amount is typed
};
KUVEL_RECORD(AccountRead, (account, balanceText, debtMinor, creditMinor))

struct CollectAsked {
  std::string id;
  std::string accountId;
  std::optional<std::int64_t> amountMinor; // none: the whole debt
  std::string method;                      // CASH or CARD
  std::optional<std::string> note;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(CollectAsked, (), (id, accountId, amountMinor, method, note, approvingPin))

struct PayAsked {
  std::string id;
  std::string accountId;
  std::optional<std::int64_t> amountMinor; // none: the whole credit
  std::optional<std::string> note;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(PayAsked, (), (id, accountId, amountMinor, note, approvingPin))

struct AccountDone {
  std::string message;
  std::optional<std::string> slipMessage; // the collection receipt could not be printed
};
KUVEL_RECORD(AccountDone, (message, slipMessage))

struct AccountMoves {
  json::array moves; // the hub's records
};
KUVEL_RECORD(AccountMoves, (moves))

struct ReverseAsked {
  std::string documentId;
  std::string reason;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(ReverseAsked, (), (documentId, reason, approvingPin))

template <class T> Refusal hubRefusal(const HubResult<T>& result) {
  // Uses the hub's own refusal message when there is one, otherwise `kNoHub`.
  const auto* refused = result.refusal();
  return refusal(refused ? refused->message : kNoHub);
}

// A missing `balanceMinor` counts as 0, which means no debt and no credit.
std::int64_t balanceOf(const json::object& account) { return integerAt(json::value(account), "balanceMinor").value_or(0); }

// Runs `act` with the runtime and the account routes once the person may use the accounts section.
template <class R, class F> void onAccounts(runtime::Boot& boot, const Answer<Outcome<R>>& answer, F&& act) {
  // The counter check comes before the permission check. `act` gets a new `CustomersApi` over the
  // runtime's hub link on every call.
  counter::withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
    if (!runtime.isCounter()) return answer(refusal("Cari işlemleri yalnız kasada yapılır."));
    if (!runtime.staff().can("tab.accounts")) return answer(refusal("Cari bölümü için yetkiniz yok."));
    act(runtime, sync::CustomersApi(HubCaller(runtime.hubSend(), httpStatus)));
  });
}

// Nullopt when nobody is signed in, so the hub and the slip get no cashier name.
std::optional<std::string> cashierName(runtime::SaleRuntime& runtime) {
  const auto* person = runtime.staff().current();
  return person ? std::optional(person->fullName) : std::nullopt;
}

// The account each form read when it was chosen: a form books against what the cashier saw
// (its whole debt, its open items), and a retry does not depend on reading it again.
class ChosenAccounts {
public:
  void keep(const std::string& formId, json::object account) {
    // At 64 entries the first entry in key order (the smallest form id) is dropped before the new
    // one is stored.
    if (accounts_.size() >= kKept) accounts_.erase(accounts_.begin());
    accounts_[formId] = std::move(account);
  }
  const json::object* find(const std::string& formId, const std::string& accountId) const {
    const auto found = accounts_.find(formId);
    // Null when the form never read an account or read a different one, so a form can book only
    // against the account it showed.
    if (found == accounts_.end() || textAt(json::value(found->second), "id") != accountId) return nullptr;
    return &found->second;
  }

private:
  static constexpr std::size_t kKept = 64;
  std::map<std::string, json::object> accounts_;
};

// What the register gave for a collection identifier: asked once, so a retry after the hub did not
// answer posts the same document again instead of taking the money twice.
using DeviceReceipts = std::map<std::string, std::optional<std::string>>;

// Shared by the asynchronous register, hub and printer callbacks, which keep it alive. It holds
// its own copy of the account, so a later eviction from `ChosenAccounts` does not affect a
// collection already running.
struct Collection {
  runtime::SaleRuntime* runtime;
  sync::CustomersApi accounts;
  CollectAsked asked;
  json::object account;
  std::int64_t amountMinor;
  std::shared_ptr<DeviceReceipts> receipts;
  Answer<Outcome<AccountDone>> answer;
};

void printCollectionSlip(const std::shared_ptr<Collection>& c, const sync::AccountCollected& booked, std::string message) {
  auto& runtime = *c->runtime;
  const json::value account(c->account);
  // Without a config the slip goes out with no printer id.
  auto config = runtime.config() ? runtime.config()->get() : json::object{};
  const auto* printing = config.if_contains("printing");
  sync::AccountCollectionPrint slip{c->asked.id,         textAt(account, "code").value_or(""), textAt(account, "title").value_or(""),
                                    textAt(account, "taxNumber"), c->amountMinor, c->asked.method, booked.documentNo, booked.balanceMinor,
                                    cashierName(runtime), printing ? textAt(*printing, "printerId") : std::nullopt};
  // A print failure does not fail the collection: the answer still carries the booked message,
  // plus `slipMessage`.
  sync::PrintingApi(HubCaller(runtime.hubSend())).print(slip, [c, message](HubResult<Accepted> printed) {
    AccountDone done{message, std::nullopt};
    if (!printed.ok()) done.slipMessage = "Tahsilat makbuzu yazdırılamadı (yazıcı seçili değil ya da ulaşılamıyor).";
    c->answer(done);
  });
}

void bookCollection(const std::shared_ptr<Collection>& c, const std::optional<std::string>& receiptNo) {
  const sync::AccountCollection collection{c->asked.id, c->asked.accountId, c->amountMinor, c->asked.method, receiptNo, c->asked.note};
  c->accounts.collect(collection, [c, receiptNo](HubResult<sync::AccountCollected> booked) {
    if (!booked.ok()) {
      const auto error = hubRefusal(booked).message;
      // Without a register receipt no money was taken on a device, so a plain refusal is enough
      // and a retry starts over.
      if (!receiptNo) return c->answer(refusal(error));
      // With a receipt the money is already taken, so the cashier is told to book it by hand. An
      // empty receipt number is shown as "—".
      return c->answer(refusal("Tahsilat yazarkasada alındı (belge " + (receiptNo->empty() ? std::string("—") : *receiptNo) +
                               ") ama cariye işlenemedi: " + error + ". Panelde Finans → Tahsilat ile elle girin."));
    }
    // The remembered receipt is dropped only after the hub booked it, so a retry after a hub
    // failure reuses it instead of charging on the register again.
    c->receipts->erase(c->asked.id);
    const auto& done = *booked.value();
    const std::string title = textAt(json::value(c->account), "title").value_or("Cari");
    std::string message = title + ": " + formatMoney(c->amountMinor) + " tahsil edildi · " + done.documentNo;
    if (receiptNo && !receiptNo->empty()) message += " · belge " + *receiptNo;
    message += " · kalan " + accountBalanceText(done.balanceMinor);
    kickUpload(*c->runtime);
    // The drawer opens only for CASH, after booking; its result is ignored.
    if (c->asked.method == "CASH") c->runtime->openDrawer([](bool) {});
    // When the register produced a document, including one with an empty number, no slip is
    // printed.
    if (receiptNo) return c->answer(AccountDone{message, std::nullopt});
    printCollectionSlip(c, done, message);
  });
}

// The register takes the collection when the account has open items and the register can.
void collectOnRegister(const std::shared_ptr<Collection>& c) {
  const json::value account(c->account);
  const auto items = arrayAt(account, "openItems").value_or(json::array{});
  // A remembered register result wins over everything else, so a retry goes straight to booking
  // with the same receipt.
  if (const auto known = c->receipts->find(c->asked.id); known != c->receipts->end()) return bookCollection(c, known->second);
  // With no open items the register is not asked; the hub books it alone and a slip is printed.
  if (items.empty()) return bookCollection(c, std::nullopt);
  json::array documents;
  // Missing `documentNo` or `date` values are sent as empty strings.
  for (const auto& item : items) documents.push_back({{"documentNo", textAt(item, "documentNo").value_or("")}, {"date", textAt(item, "date").value_or("")}});
  json::object request{{"transactionId", c->asked.id},
                       {"amountMinor", c->amountMinor},
                       {"paymentType", c->asked.method},
                       {"title", textAt(account, "title").value_or("")},
                       {"taxNumber", textOrNull(textAt(account, "taxNumber"))},
                       {"documents", std::move(documents)}};
  c->runtime->session().collectOnDevice(std::move(request), [c](std::optional<domain::DeviceResult<json::value>> result) {
    if (!result) return bookCollection(c, std::nullopt); // this register does not take collections
    // Nothing is remembered on a device failure, so a retry asks the register again. That is why
    // the message tells the cashier to check the device first.
    if (const auto* failed = std::get_if<domain::DeviceFailure>(&*result))
      return c->answer(refusal("Yazarkasaya ulaşılamadı: " + failed->message + ". Cihazda tahsilat yapıldıysa tekrar denemeden önce kontrol edin."));
    const auto& device = std::get<json::value>(*result);
    // Any outcome other than approved refuses and remembers nothing.
    if (textAt(device, "outcome") != std::string(domain::kApproved))
      return c->answer(refusal(textAt(device, "message").value_or("Yazarkasa tahsilatı almadı.")));
    const auto receiptNo = textAt(device, "receiptNo").value_or("");
    (*c->receipts)[c->asked.id] = receiptNo;
    bookCollection(c, receiptNo);
  });
}

} // namespace

// Positive balances are debt and negative ones credit, so -300 gives `formatMoney(300)` followed
// by "alacaklı", and 0 gives "bakiye yok".
std::string accountBalanceText(std::int64_t balanceMinor) {
  if (balanceMinor > 0) return formatMoney(balanceMinor) + " borçlu";
  if (balanceMinor < 0) return formatMoney(-balanceMinor) + " alacaklı";
  return "bakiye yok";
}

void addAccountMethods(ScreenApi& api, runtime::Boot& boot) {
  // A new id for each form. The screen sends it both when reading and as the collection or payment
  // id, so every retry of one form is the same operation.
  api.method<Empty, FormId>("accounts.form", [](const Empty&, Answer<FormId> answer) { answer(FormId{newId()}); });

  // One cache shared by read, collect and pay, so they see the same kept accounts.
  auto chosen = std::make_shared<ChosenAccounts>();
  api.method<AccountAsked, Outcome<AccountRead>>("accounts.read", [&boot, chosen](const AccountAsked& asked, Answer<Outcome<AccountRead>> answer) {
    onAccounts(boot, answer, [&](runtime::SaleRuntime&, sync::CustomersApi accounts) {
      accounts.account(asked.accountId, [answer, chosen, formId = asked.formId](HubResult<json::object> read) {
        if (!read.ok()) return answer(hubRefusal(read));
        chosen->keep(formId, *read.value());
        const auto balance = balanceOf(*read.value());
        // The balance is split into debt and credit with negatives clamped to zero. For example,
        // -4500 gives a debt of 0 and a credit of 4500.
        answer(AccountRead{*read.value(), accountBalanceText(balance), std::max<std::int64_t>(0, balance), std::max<std::int64_t>(0, -balance)});
      });
    });
  });

  // Register receipts are shared only among collections, keyed by collection id.
  auto receipts = std::make_shared<DeviceReceipts>();
  api.method<CollectAsked, Outcome<AccountDone>>("accounts.collect", [&boot, receipts, chosen](const CollectAsked& asked, Answer<Outcome<AccountDone>> answer) {
    onAccounts(boot, answer, [&](runtime::SaleRuntime& runtime, sync::CustomersApi accounts) {
      if (asked.method != "CASH" && asked.method != "CARD") return answer(refusal("Tahsilat şeklini seçin."));
      const auto* account = chosen->find(asked.id, asked.accountId);
      if (!account) return answer(refusal("Cari seçin."));
      // A typed amount is used as given, even above the debt. Otherwise the whole debt is used: a
      // balance of 12000 gives 12000, while a balance of -500 gives 0 and is refused below.
      const auto amount = asked.amountMinor.value_or(std::max<std::int64_t>(0, balanceOf(*account)));
      if (amount <= 0) return answer(refusal("Tahsil edilecek tutarı yazın."));
      auto collection = std::make_shared<Collection>(Collection{&runtime, accounts, asked, *account, amount, receipts, answer});
      // The register and the hub are reached only after the approval; the approver is logged
      // first.
      counter::guarded(runtime, answer, "account.collect", asked.approvingPin, [&runtime, collection](std::optional<std::string> approvedBy) {
        counter::logStaffAction(runtime, "Cari tahsilat", approvedBy);
        collectOnRegister(collection);
      });
    });
  });

  api.method<PayAsked, Outcome<AccountDone>>("accounts.pay", [&boot, chosen](const PayAsked& asked, Answer<Outcome<AccountDone>> answer) {
    onAccounts(boot, answer, [&](runtime::SaleRuntime& runtime, sync::CustomersApi accounts) {
      const auto* account = chosen->find(asked.id, asked.accountId);
      if (!account) return answer(refusal("Cari seçin."));
      const auto title = textAt(json::value(*account), "title").value_or("Cari");
      // With no typed amount the whole credit is paid: a balance of -3000 pays 3000, and a
      // positive balance gives 0 and is refused.
      const auto amount = asked.amountMinor.value_or(std::max<std::int64_t>(0, -balanceOf(*account)));
      if (amount <= 0) return answer(refusal("Ödenecek tutarı yazın."));
      counter::guarded(runtime, answer, "account.pay", asked.approvingPin, [&runtime, accounts, asked, answer, title, amount](std::optional<std::string> approvedBy) mutable {
        counter::logStaffAction(runtime, "Cari ödeme", approvedBy);
        accounts.pay({asked.id, asked.accountId, amount, asked.note}, [&runtime, answer, title, amount](HubResult<json::object> paid) {
          if (!paid.ok()) return answer(hubRefusal(paid));
          const json::value move(*paid.value());
          // Every successful payment opens the drawer, because a payment has no method.
          runtime.openDrawer([](bool) {});
          kickUpload(runtime);
          answer(AccountDone{title + ": " + formatMoney(amount) + " kasadan ödendi · " + textAt(move, "documentNo").value_or("") + " · kalan " +
                                 accountBalanceText(integerAt(move, "balanceMinor").value_or(0)),
                             std::nullopt});
        });
      });
    });
  });

  api.method<Empty, Outcome<AccountMoves>>("accounts.moves", [&boot](const Empty&, Answer<Outcome<AccountMoves>> answer) {
    onAccounts(boot, answer, [&](runtime::SaleRuntime&, sync::CustomersApi accounts) {
      accounts.moves([answer](HubResult<json::array> read) {
        if (!read.ok()) return answer(hubRefusal(read));
        answer(AccountMoves{*read.value()});
      });
    });
  });

  api.method<ReverseAsked, Outcome<AccountDone>>("accounts.reverse", [&boot](const ReverseAsked& asked, Answer<Outcome<AccountDone>> answer) {
    onAccounts(boot, answer, [&](runtime::SaleRuntime& runtime, sync::CustomersApi accounts) {
      // The document is looked up in the moves list before any approval, so an unknown id is
      // refused without asking for a PIN. If the id appears twice, the last match is used.
      accounts.moves([&runtime, accounts, asked, answer](HubResult<json::array> read) mutable {
        if (!read.ok()) return answer(hubRefusal(read));
        std::optional<json::value> move;
        for (const auto& entry : *read.value())
          if (textAt(entry, "id") == asked.documentId) move = entry;
        if (!move) return answer(refusal("Belge bulunamadı"));
        counter::guarded(runtime, answer, "account.reverse", asked.approvingPin, [&runtime, accounts, asked, answer, move = *move](std::optional<std::string> approvedBy) mutable {
          counter::logStaffAction(runtime, "Cari belge geri alındı", approvedBy);
          // The hub answers with the account's balance after the reversal, which the message
          // reports.
          accounts.reverse(asked.documentId, asked.reason, cashierName(runtime), [answer, move](HubResult<std::int64_t> reversed) {
            if (!reversed.ok()) return answer(hubRefusal(reversed));
            std::string message = textAt(move, "documentNo").value_or("") + " geri alındı · " + textAt(move, "accountTitle").value_or("cari") + " " +
                                  accountBalanceText(*reversed.value());
            // A reversed cash collection asks for the cash to be refunded from the drawer. A
            // reversed payment puts the money back in the drawer. A reversed card collection adds
            // nothing.
            const bool collection = textAt(move, "kind") == "COLLECTION";
            if (collection && textAt(move, "method") == "CASH") message += " · parayı çekmeceden iade edin";
            if (!collection) message += " · para çekmeceye geri konur";
            answer(AccountDone{message, std::nullopt});
          });
        });
      });
    });
  });
}

} // namespace kuvel::api
