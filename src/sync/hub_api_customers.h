#pragma once
// Hub routes of customers, vouchers and customer accounts (open-account customers): lookups the
// screens show, saving a customer, and the account's collections, payments and reversals.
#include "base/hub_route.h"

namespace kuvel::sync {

struct AccountCollection {
  std::string id;        // UUID, new
  std::string accountId; // UUID
  std::int64_t amountMinor = 0;
  std::string method; // CASH or CARD
  std::optional<std::string> receiptNo, note;
};

struct AccountCollected {
  std::string documentNo;
  std::int64_t balanceMinor = 0;
  bool operator==(const AccountCollected&) const = default;
};

struct AccountPayment {
  std::string id; // UUID, new
  std::string accountId;
  std::int64_t amountMinor = 0;
  std::optional<std::string> note;
};

class CustomersApi {
public:
  explicit CustomersApi(HubCaller hub) : hub_(std::move(hub)) {}

  // The `customers` with this phone number, or matching a text.
  void byPhone(const std::string& phone, HubDone<boost::json::array> done);
  void search(const std::string& text, HubDone<boost::json::array> done);
  // Saves a customer record as the customer screen builds it; answers the saved `customer`.
  void save(const boost::json::object& customer, HubDone<boost::json::object> done);
  void voucher(const std::string& code, HubDone<boost::json::object> done);

  void accounts(const std::string& text, HubDone<boost::json::array> done);
  // One account with its open items.
  void account(const std::string& id, HubDone<boost::json::object> done);
  void collect(const AccountCollection& collection, HubDone<AccountCollected> done);
  // Answers the account movement.
  void pay(const AccountPayment& payment, HubDone<boost::json::object> done);
  void moves(HubDone<boost::json::array> done);
  // `by`: the signed-in person's name. Answers the account's balance after the reversal.
  void reverse(const std::string& documentId, const std::string& reason, const std::optional<std::string>& by, HubDone<std::int64_t> done);

private:
  HubCaller hub_;
};

} // namespace kuvel::sync
