#pragma once
// Customer accounts (cari): `accounts` with their balances, `account_items` (what an account was
// charged, by document) and `account_moves` (collections and payments made at counters, which can
// be reversed on their business day). Collections and payments are idempotent on the identifier the
// device sends. Routes: GET /v1/accounts?q=, GET /v1/accounts/{id}, POST /v1/accounts/collect,
// /v1/accounts/pay, GET /v1/accounts/moves, POST /v1/accounts/reverse.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class AccountsArea : public RouteArea {
public:
  AccountsArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  std::optional<boost::json::object> account(const std::string& id);
  ServerResponse search(const ServerRequest& request);
  ServerResponse detail(const std::string& id);
  // A collection (`COLLECTION`) or a payment (`PAYMENT`) from the counter.
  ServerResponse record(const Device& device, const boost::json::value& body, const std::string& kind);
  ServerResponse moves();
  ServerResponse reverse(const boost::json::value& body);
  std::string today() const;

  SqliteDb& db_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
