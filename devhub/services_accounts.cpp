/*
 * Serves the hub's customer account routes over three tables: account search and detail, counter
 * collections and payments, the list of recent moves and same-day reversal. The constructor
 * creates the tables and, when createTables returns true, seeds demo accounts in the same
 * transaction. record and reverse each read the balance and write the new balance and the move in
 * one transaction, so the two never disagree. Each move keeps the serialized answer it gave, which
 * record replays when a device repeats the same identifier.
 */
#include "devhub/services_accounts.h"

#include "base/instant.h"
#include "base/turkish_text.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"
#include "events/business_date.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cstdio>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Upper bound for amountMinor in record, in minor units; the refusal text there states the same
// limit in lira.
constexpr std::int64_t kMaxAmount = 100000000000;
// The trailing slash is kept, so whatever follows it in a GET path is taken whole as the account
// id by detail.
constexpr std::string_view kAccountsPath = "/v1/accounts/";

// Seeds three accounts and three unpaid charges of the first one. That account's balance, 128450,
// is exactly 42300 + 51650 + 34500, so detail lists all three charges open in full; the zero and
// negative balances of the other two list none.
void addDemoAccounts(SqliteDb& db) {
  struct Demo {
    const char* id;
    const char* code;
    const char* title;
    const char* details;
    std::int64_t balance;
  };
  // Each details text is a JSON object that account() merges into the account; search calls at()
  // on its taxNumber and phone, so every details text needs both keys, null allowed.
  static constexpr Demo demo[] = {
      {"0192f5a0-de30-7000-8000-000000000a01", "120.01.001", "Şahin Mimarlık Ltd. Şti.",
       R"({"taxNumber":"1234567890","phone":"+902163334455","riskLimitMinor":200000,"riskAction":"WARN","customerId":"0192f5a0-de30-7000-8000-000000000c04"})", 128450},
      {"0192f5a0-de30-7000-8000-000000000a02", "120.01.002", "Arslan Gıda San. ve Tic. A.Ş.",
       R"({"taxNumber":"9876543217","phone":null,"riskLimitMinor":100000,"riskAction":"BLOCK","customerId":"0192f5a0-de30-7000-8000-000000000c07"})", 0},
      {"0192f5a0-de30-7000-8000-000000000a03", "120.01.003", "Moda Spor Kulübü Derneği",
       R"({"taxNumber":"4567891233","phone":"+902164445566","riskLimitMinor":null,"riskAction":"NONE","customerId":null})", -15000},
  };
  for (const auto& d : demo)
    SqliteStatement(db, "INSERT INTO accounts (id, code, title, details, balanceMinor) VALUES (?, ?, ?, ?, ?)")
        .bind(1, std::string(d.id))
        .bind(2, std::string(d.code))
        .bind(3, std::string(d.title))
        .bind(4, std::string(d.details))
        .bind(5, d.balance)
        .run();
  struct Item {
    const char* documentNo;
    const char* date;
    std::int64_t amount;
  };
  static constexpr Item unpaid[] = {{"ADS-2026-000412", "2026-11-28", 42300}, {"ADS-2026-000457", "2026-12-03", 51650}, {"ADS-2026-000503", "2026-12-09", 34500}};
  for (const auto& item : unpaid)
    SqliteStatement(db, "INSERT INTO account_items (accountId, documentNo, date, amountMinor) VALUES (?, ?, ?, ?)")
        .bind(1, std::string(demo[0].id))
        .bind(2, std::string(item.documentNo))
        .bind(3, std::string(item.date))
        .bind(4, item.amount)
        .run();
}

// Column indexes follow kMoveColumns. A move counts as cancelled once cancelledAt is non-empty,
// and it is reversible only while uncancelled and its stored business date equals today, so a move
// turns irreversible at the day change. The stored answer column is not read here.
json::object moveOf(SqliteStatement& read, const std::string& today) {
  const bool cancelled = !read.text(8).empty();
  // The cancel columns hold '' until a reversal, and empty text is answered as JSON null.
  auto orNull = [](std::string text) { return text.empty() ? json::value(nullptr) : json::value(std::move(text)); };
  return {{"id", read.text(0)},
          {"kind", read.text(1)},
          {"accountId", read.text(2)},
          {"accountTitle", read.text(3)},
          {"documentNo", read.text(4)},
          {"at", read.text(5)},
          {"method", read.text(6)},
          {"amountMinor", read.integer(7)},
          {"description", read.text(10)},
          {"reversible", !cancelled && read.text(11) == today},
          {"cancelledAt", orNull(read.text(8))},
          {"cancelReason", orNull(read.text(9))}};
}

// The select order fixes the indexes moveOf reads, so a new column belongs at the end. The inner
// join drops any move whose account row is missing.
constexpr const char* kMoveColumns = "SELECT m.id, m.kind, m.accountId, a.title, m.documentNo, m.at, m.method, m.amountMinor, m.cancelledAt, m.cancelReason,"
                                     " m.description, m.businessDate, m.answer FROM account_moves m JOIN accounts a ON a.id = m.accountId";

} // namespace

AccountsArea::AccountsArea(HubStore& store, const Clock& clock) : db_(store.db()), clock_(clock) {
  db_.transaction([&] {
    if (createTables(db_, "accounts",
                     "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, code TEXT NOT NULL, title TEXT NOT NULL, details TEXT NOT NULL,"
                     " balanceMinor INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS account_items (accountId TEXT NOT NULL, documentNo TEXT NOT NULL, date TEXT NOT NULL, amountMinor INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS account_moves (id TEXT PRIMARY KEY, kind TEXT NOT NULL, accountId TEXT NOT NULL, documentNo TEXT NOT NULL,"
                     " at TEXT NOT NULL, businessDate TEXT NOT NULL, method TEXT NOT NULL, amountMinor INTEGER NOT NULL, description TEXT NOT NULL,"
                     " deviceId TEXT NOT NULL, answer TEXT NOT NULL, cancelledAt TEXT NOT NULL DEFAULT '', cancelReason TEXT NOT NULL DEFAULT '',"
                     " cancelledBy TEXT NOT NULL DEFAULT '')"))
      addDemoAccounts(db_);
  });
}

// An empty string when businessDate gives none; record stores this value as the move's
// businessDate, and moveOf compares against it.
std::string AccountsArea::today() const { return events::businessDate(clock_.now()).value_or(""); }

// Unmatched paths answer nothing so another area can take them. /v1/accounts/moves is tested
// before the prefix rule, which would otherwise read "moves" as an account id.
std::optional<ServerResponse> AccountsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (request.method == "GET") {
    if (path == "/v1/accounts") return search(request);
    if (path == "/v1/accounts/moves") return moves();
    if (path.starts_with(kAccountsPath)) return detail(path.substr(kAccountsPath.size()));
    return std::nullopt;
  }
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/accounts/collect") return record(device, body, "COLLECTION");
  if (path == "/v1/accounts/pay") return record(device, body, "PAYMENT");
  if (path == "/v1/accounts/reverse") return reverse(body);
  return std::nullopt;
}

// balanceMinor is written after the details keys are merged, so the column's value is the one
// answered. An unknown id gives nothing.
std::optional<json::object> AccountsArea::account(const std::string& id) {
  SqliteStatement read(db_, "SELECT id, code, title, details, balanceMinor FROM accounts WHERE id = ?");
  read.bind(1, id);
  if (!read.step()) return std::nullopt;
  json::object account{{"id", read.text(0)}, {"code", read.text(1)}, {"title", read.text(2)}};
  const auto details = json::parse(read.text(3));
  for (const auto& [key, value] : details.as_object()) account[key] = value;
  account["balanceMinor"] = read.integer(4);
  return account;
}

// Keeps accounts whose text contains the trimmed, Turkish-lowercased query. Only the title is
// lowercased; the code is used as stored, and taxNumber and phone are added as their JSON text. An
// empty query matches every account, and there is no cap on results.
ServerResponse AccountsArea::search(const ServerRequest& request) {
  const auto q = queryValue(request.target, "q").value_or("");
  if (characterCount(q) > 80) return refusal(400, "BAD_REQUEST", "Arama metni en çok 80 karakter olmalı");
  const auto needle = turkishLower(trimmed(q));
  json::array found;
  SqliteStatement read(db_, "SELECT id FROM accounts ORDER BY title");
  while (read.step()) {
    auto candidate = *account(read.text(0));
    const std::string haystack = turkishLower(candidate.at("title").as_string()) + " " + std::string(candidate.at("code").as_string()) + " " +
                                 json::serialize(candidate.at("taxNumber")) + " " + json::serialize(candidate.at("phone"));
    if (haystack.find(needle) != std::string::npos) found.push_back(std::move(candidate));
  }
  return jsonAnswer(200, json::object{{"accounts", std::move(found)}});
}

ServerResponse AccountsArea::detail(const std::string& id) {
  auto found = account(id);
  if (!found) return refusal(404, "NOT_FOUND", "Cari bulunamadı");
  // What is still owed is the newest charges that the balance covers; older ones count as paid.
  std::int64_t owed = found->at("balanceMinor").as_int64();
  json::array open;
  // rowid DESC breaks ties between charges of one date, so the charge inserted later counts as
  // newer.
  SqliteStatement items(db_, "SELECT documentNo, date, amountMinor FROM account_items WHERE accountId = ? ORDER BY date DESC, rowid DESC");
  items.bind(1, id);
  // Example: a balance of 60000 against charges of 42300, 51650 and 34500 (oldest to newest) takes
  // the 34500 whole and then 25500 of the 51650, and the loop stops at zero. A balance at or below
  // zero lists nothing.
  while (owed > 0 && items.step()) {
    const auto amount = std::min(owed, items.integer(2));
    open.push_back({{"documentNo", items.text(0)}, {"date", items.text(1)}, {"amountMinor", amount}});
    owed -= amount;
  }
  // The walk ran newest first; reversing it answers the open items oldest first.
  std::reverse(open.begin(), open.end());
  (*found)["openItems"] = std::move(open);
  return jsonAnswer(200, *found);
}

// A payment's method is always CASH and it never reads a receipt number. A known id replays the
// stored answer text when the kind matches and is refused with 409 otherwise.
ServerResponse AccountsArea::record(const Device& device, const json::value& body, const std::string& kind) {
  const bool collection = kind == "COLLECTION";
  BodyFields fields(body);
  const auto id = fields.uuid("id", "İşlem numarası geçersiz");
  const auto accountId = fields.uuid("accountId", "Cari seçin");
  const auto amount = fields.integer("amountMinor", 1, kMaxAmount, "Tutar 0,01–1.000.000.000 ₺ olmalı");
  const auto method = collection ? fields.oneOf("method", {"CASH", "CARD"}, "Tahsilat şekli nakit ya da kart olmalı") : std::string("CASH");
  const auto receiptNo = collection ? fields.optionalText("receiptNo", 1, 40, Trim::yes, "Belge numarası en çok 40 karakter olmalı") : std::nullopt;
  const auto note = fields.optionalText("note", 1, 200, Trim::yes, "Not en çok 200 karakter olmalı");
  if (!fields.ok()) return fields.refusal();

  std::optional<ServerResponse> answered;
  db_.transaction([&] {
    SqliteStatement earlier(db_, "SELECT kind, answer FROM account_moves WHERE id = ?");
    earlier.bind(1, id);
    if (earlier.step()) {
      answered = earlier.text(0) == kind ? ServerResponse{200, "application/json", earlier.text(1)}
                                         : refusal(409, "ID_USED", "Bu işlem numarası başka bir işlemde kullanılmış");
      return;
    }
    auto target = account(accountId);
    if (!target) {
      answered = refusal(404, "NOT_FOUND", "Cari bulunamadı");
      return;
    }
    SqliteStatement count(db_, "SELECT COUNT(*) FROM account_moves WHERE kind = ?");
    count.bind(1, kind);
    count.step();
    // The 24 bytes hold the prefix, the dash, up to 19 digits of a 64-bit count and the
    // terminator. The count includes reversed moves, since reversal only marks them: 41 earlier
    // collections give TH-000042.
    char documentNo[24];
    std::snprintf(documentNo, sizeof documentNo, "%s-%06lld", collection ? "TH" : "OD", static_cast<long long>(count.integer(0) + 1));
    // A collection lowers what the account owes and a payment raises it: collecting 20000 from
    // 128450 leaves 108450.
    const std::int64_t balance = target->at("balanceMinor").as_int64() + (collection ? -amount : amount);
    std::string description = collection ? (method == "CASH" ? "Kasa tahsilatı (nakit)" : "Kasa tahsilatı (kart)") : "Kasadan ödeme";
    if (receiptNo) description += " · fiş " + *receiptNo;
    if (note) description += " · " + *note;
    const auto at = formatInstant(clock_.now());
    // A collection answers only its document number and the new balance, while a payment answers
    // the whole move in moveOf's shape. The text is serialized once and stored, so a retry gets
    // identical text, old balance included.
    json::object answer{{"documentNo", documentNo}, {"balanceMinor", balance}};
    if (!collection)
      answer = {{"id", id}, {"kind", kind}, {"accountId", accountId}, {"accountTitle", target->at("title")}, {"documentNo", documentNo}, {"at", at},
                {"method", method}, {"amountMinor", amount}, {"description", description}, {"reversible", true}, {"cancelledAt", nullptr},
                {"cancelReason", nullptr}, {"balanceMinor", balance}};
    const auto answerText = json::serialize(answer);
    SqliteStatement(db_, "UPDATE accounts SET balanceMinor = ? WHERE id = ?").bind(1, balance).bind(2, accountId).run();
    SqliteStatement(db_, "INSERT INTO account_moves (id, kind, accountId, documentNo, at, businessDate, method, amountMinor, description, deviceId, answer)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, kind)
        .bind(3, accountId)
        .bind(4, std::string(documentNo))
        .bind(5, at)
        .bind(6, today())
        .bind(7, method)
        .bind(8, amount)
        .bind(9, description)
        .bind(10, device.deviceId)
        .bind(11, answerText)
        .run();
    answered = ServerResponse{200, "application/json", answerText};
  });
  return std::move(*answered);
}

// rowid DESC orders moves stamped with the same instant by insertion. today is read once, so every
// row is judged against the same day.
ServerResponse AccountsArea::moves() {
  json::array list;
  SqliteStatement read(db_, (std::string(kMoveColumns) + " ORDER BY m.at DESC, m.rowid DESC LIMIT 200").c_str());
  const auto day = today();
  while (read.step()) list.push_back(moveOf(read, day));
  return jsonAnswer(200, json::object{{"moves", std::move(list)}});
}

// The answer is not stored, so a repeated reversal gets ALREADY_REVERSED rather than the first
// answer.
ServerResponse AccountsArea::reverse(const json::value& body) {
  BodyFields fields(body);
  const auto documentId = fields.uuid("documentId", "Belge numarası geçersiz");
  const auto reason = fields.text("reason", 1, 200, Trim::yes, "Geri alma nedeni 1–200 karakter olmalı");
  const auto by = fields.optionalText("by", 0, 80, Trim::yes, "Geri alan kişinin adı en çok 80 karakter olmalı");
  if (!fields.ok()) return fields.refusal();
  std::optional<ServerResponse> answered;
  db_.transaction([&] {
    SqliteStatement read(db_, (std::string(kMoveColumns) + " WHERE m.id = ?").c_str());
    read.bind(1, documentId);
    if (!read.step()) {
      answered = refusal(404, "NOT_FOUND", "Belge bulunamadı");
      return;
    }
    const auto move = moveOf(read, today());
    // This is checked before reversible because moveOf marks every cancelled move irreversible,
    // and it gives the more specific refusal.
    if (!move.at("cancelledAt").is_null()) {
      answered = refusal(409, "ALREADY_REVERSED", "Bu belge zaten geri alınmış");
      return;
    }
    if (!move.at("reversible").as_bool()) {
      answered = refusal(409, "NOT_REVERSIBLE", "Yalnızca bugünkü belgeler geri alınabilir");
      return;
    }
    const std::string accountId(move.at("accountId").as_string());
    const auto amount = move.at("amountMinor").as_int64();
    // This is the opposite of record's sign: reversing a 20000 collection on 108450 gives 128450
    // again. The account row exists, because the join that found the move needed it.
    const std::int64_t balance = account(accountId)->at("balanceMinor").as_int64() + (move.at("kind") == "COLLECTION" ? amount : -amount);
    SqliteStatement(db_, "UPDATE accounts SET balanceMinor = ? WHERE id = ?").bind(1, balance).bind(2, accountId).run();
    SqliteStatement(db_, "UPDATE account_moves SET cancelledAt = ?, cancelReason = ?, cancelledBy = ? WHERE id = ?")
        .bind(1, formatInstant(clock_.now()))
        .bind(2, reason)
        .bind(3, by.value_or(""))
        .bind(4, documentId)
        .run();
    answered = jsonAnswer(200, json::object{{"balanceMinor", balance}, {"documentNo", move.at("documentNo")}});
  });
  return std::move(*answered);
}

} // namespace kuvel::devhub
