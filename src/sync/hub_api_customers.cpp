/*
 * Runs each customer and account route's local checks with a RequestCheck. Only when no problem is
 * recorded does it hand the path, body and an answer reader to the HubCaller together with the
 * caller's done. On a refusal, done is answered here and nothing is sent. Customer records are
 * checked in their JSON form, member by member. Account requests are built from typed structs into
 * JSON bodies, with absent optional texts passed through textOrNull.
 */
#include "sync/hub_api_customers.h"

#include "base/turkish_text.h"
#include "sync/hub_api_checks.h"

#include <regex>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Upper bound for amountMinor in collections and payments. The message shows it grouped, as
// 100.000.000.000.
constexpr std::int64_t kMaxAccountAmount = 100'000'000'000;

bool isEmail(std::string_view text) {
  static const std::regex form(R"([^\s@]+@[^\s@]+\.[^\s@]+)");
  return std::regex_match(text.begin(), text.end(), form);
}

// The e-mail member of a record, when it holds one, must be of the e-mail form.
void checkEmail(RequestCheck& check, const json::value& record) {
  const auto* email = memberOf(record, "email");
  // A missing or null e-mail is accepted; only a given one must have the e-mail form.
  if (!email || email->is_null()) return;
  const auto text = textAt(record, "email").value_or("");
  // Both checks run. An address over 200 characters reports the length message, because that check
  // comes first.
  check.text(text, 0, 200, "E-posta").require(isEmail(text), "E-posta adresi geçersiz.");
}

void checkCustomer(RequestCheck& check, const json::value& customer) {
  // Missing required members read as empty text and so fail their minimum: a record without an id
  // gives "Müşteri kimliği 1–64 karakter olmalı.". Notes are checked only when present.
  check.text(textAt(customer, "id").value_or(""), 1, 64, "Müşteri kimliği")
      .trimmedText(textAt(customer, "fullName").value_or(""), 2, 120, "Ad soyad")
      .trimmedText(textAt(customer, "phone").value_or(""), 7, 20, "Telefon")
      .textIfGiven(textAt(customer, "notes"), 0, 500, "Not");
  checkEmail(check, customer);
  // Missing lists count as empty, so they always pass the count limits.
  const auto others = arrayAt(customer, "otherPhones").value_or(json::array{});
  check.atMost(others.size(), 5, "ek telefon");
  const auto addresses = arrayAt(customer, "addresses").value_or(json::array{});
  check.atMost(addresses.size(), 10, "adres");
  // Every address line is checked with the same label, and only the first failing line's message
  // is kept.
  for (const auto& address : addresses) check.text(textAt(address, "line").value_or(""), 3, 300, "Adres");
  // Billing is optional. When it is given, its title is required and its e-mail follows the same
  // rule as the customer's.
  if (const auto* billing = memberOf(customer, "billing"); billing && !billing->is_null()) {
    check.trimmedText(textAt(*billing, "title").value_or(""), 2, 200, "Fatura unvanı");
    checkEmail(check, *billing);
  }
}

std::optional<AccountCollected> readCollected(const json::value& body) {
  const auto documentNo = textAt(body, "documentNo");
  const auto balance = integerAt(body, "balanceMinor");
  // Both documentNo and balanceMinor must be readable, otherwise no AccountCollected is returned.
  if (!documentNo || !balance) return std::nullopt;
  return AccountCollected{*documentNo, *balance};
}

} // namespace

void CustomersApi::byPhone(const std::string& phone, HubDone<json::array> done) {
  RequestCheck check;
  // refused answers done and returns true when there is a problem, so an empty or over-long phone
  // is never sent.
  if (check.text(phone, 1, 20, "Telefon").refused(done)) return;
  hub_.get<json::array>(pathWithQuery("/v1/customers", {{"phone", phone}}), arrayNamed("customers"), std::move(done));
}

void CustomersApi::search(const std::string& text, HubDone<json::array> done) {
  RequestCheck check;
  if (check.text(text, 1, 80, "Arama").refused(done)) return;
  hub_.get<json::array>(pathWithQuery("/v1/customers", {{"q", text}}), arrayNamed("customers"), std::move(done));
}

void CustomersApi::save(const json::object& customer, HubDone<json::object> done) {
  RequestCheck check;
  checkCustomer(check, customer);
  if (check.refused(done)) return;
  hub_.post<json::object>("/v1/customers", customer, objectNamed("customer"), std::move(done));
}

void CustomersApi::voucher(const std::string& code, HubDone<json::object> done) {
  RequestCheck check;
  // A code made only of white space is refused. The code itself is sent as typed, without
  // trimming.
  if (check.require(!trimmed(code).empty(), "Kupon kodunu yazın.").refused(done)) return;
  hub_.get<json::object>(pathWithQuery("/v1/vouchers", {{"code", code}}), objectNamed("voucher"), std::move(done));
}

void CustomersApi::accounts(const std::string& text, HubDone<json::array> done) {
  // There is no local check here; the text goes into the query as given.
  hub_.get<json::array>(pathWithQuery("/v1/accounts", {{"q", text}}), arrayNamed("accounts"), std::move(done));
}

void CustomersApi::account(const std::string& id, HubDone<json::object> done) {
  RequestCheck check;
  // Only an id that uuidBytes can read is appended to the path.
  if (check.uuid(id, "Cari hesap").refused(done)) return;
  hub_.get<json::object>("/v1/accounts/" + id, wholeObject, std::move(done));
}

void CustomersApi::collect(const AccountCollection& collection, HubDone<AccountCollected> done) {
  RequestCheck check;
  // All six checks run in order, and the first failure is the one reported. The receipt number and
  // note are trimmed only for measuring; the body carries them as given.
  check.uuid(collection.id, "Tahsilat")
      .uuid(collection.accountId, "Cari hesap")
      .integer(collection.amountMinor, 1, kMaxAccountAmount, "Tutar")
      .oneOf(collection.method, {"CASH", "CARD"}, "Ödeme şekli")
      .trimmedTextIfGiven(collection.receiptNo, 0, 40, "Makbuz numarası")
      .trimmedTextIfGiven(collection.note, 0, 200, "Not");
  if (check.refused(done)) return;
  // An absent receipt number or note is sent through textOrNull rather than left out of the body.
  const json::object body{{"id", collection.id},         {"accountId", collection.accountId},         {"amountMinor", collection.amountMinor},
                          {"method", collection.method}, {"receiptNo", textOrNull(collection.receiptNo)}, {"note", textOrNull(collection.note)}};
  // readCollected turns the hub's answer into the document number and the account balance.
  hub_.post<AccountCollected>("/v1/accounts/collect", body, readCollected, std::move(done));
}

void CustomersApi::pay(const AccountPayment& payment, HubDone<json::object> done) {
  RequestCheck check;
  // Uses the same amount range as collect, 1 up to kMaxAccountAmount.
  check.uuid(payment.id, "Ödeme").uuid(payment.accountId, "Cari hesap").integer(payment.amountMinor, 1, kMaxAccountAmount, "Tutar").trimmedTextIfGiven(payment.note, 0, 200, "Not");
  if (check.refused(done)) return;
  const json::object body{{"id", payment.id}, {"accountId", payment.accountId}, {"amountMinor", payment.amountMinor}, {"note", textOrNull(payment.note)}};
  hub_.post<json::object>("/v1/accounts/pay", body, wholeObject, std::move(done));
}

void CustomersApi::moves(HubDone<json::array> done) { hub_.get<json::array>("/v1/accounts/moves", arrayNamed("moves"), std::move(done)); }

void CustomersApi::reverse(const std::string& documentId, const std::string& reason, const std::optional<std::string>& by, HubDone<std::int64_t> done) {
  RequestCheck check;
  if (check.uuid(documentId, "Belge").trimmedText(reason, 1, 200, "İptal nedeni").refused(done)) return;
  // The reader keeps only balanceMinor from the answer.
  hub_.post<std::int64_t>("/v1/accounts/reverse", json::object{{"documentId", documentId}, {"reason", reason}, {"by", textOrNull(by)}},
                          [](const json::value& body) { return integerAt(body, "balanceMinor"); }, std::move(done));
}

} // namespace kuvel::sync
