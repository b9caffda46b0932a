#pragma once
// The counter's customer, pick-up, voucher and loyalty actions. Each one that needs the hub reads
// it here in the core (customers, vouchers, the loyalty balance), so the page neither trusts
// itself with a balance nor works out a discount.
#include "api/screen_api.h"
#include "base/clock.h"
#include "base/hub_route.h"
#include "domain/cashier_session.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kuvel {
class HostPort;
class KeyValueStore;
}
namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// Customers matching a search; the hub's records as it lists them.
struct CustomersFound {
  boost::json::array customers; // those not already listed as an account
  boost::json::array accounts;
  std::optional<std::string> accountsMessage; // when only the account search failed
};
KUVEL_RECORD(CustomersFound, (customers, accounts, accountsMessage))

struct SavedCustomer {
  boost::json::object customer; // as the hub saved it
};
KUVEL_RECORD(SavedCustomer, (customer))

// The loyalty balance of the check's customer: unknown without a customer with a phone.
struct LoyaltyBalance {
  bool known = false;
  std::optional<std::string> customerName;
  std::optional<double> points; // the hub's balance less what this check redeemed
  std::optional<std::int64_t> balanceMinor;
  std::optional<std::int64_t> redeemablePoints;
  std::optional<std::int64_t> redeemableMinor;
};
KUVEL_RECORD(LoyaltyBalance, (known, customerName, points, balanceMinor, redeemablePoints, redeemableMinor))

// A redemption: the check after it and the drop of its amount due.
struct Redeemed {
  Nullable<domain::Check> check;
  std::int64_t discountMinor = 0;
};
KUVEL_RECORD(Redeemed, (check, discountMinor))

// How charging an amount to an account stands against its risk limit: PASS, else the account's
// action (WARN or BLOCK) with the excess over the limit.
struct AccountCharge {
  boost::json::object account; // as the hub reads it
  std::string risk;
  std::int64_t overMinor = 0;
};
KUVEL_RECORD(AccountCharge, (account, risk, overMinor))

// What the cashier reads after a print.
struct Printed {
  std::string message;
};
KUVEL_RECORD(Printed, (message))

template <class T> using Then = std::function<void(Outcome<T>)>;

// When a pick-up is due: `minutes` from now, else the store's clock time `at` ("HH:MM") today, or
// tomorrow when that is more than 5 minutes past. Nothing when neither is usable.
std::optional<TimePoint> pickupInstant(TimePoint now, std::optional<std::int64_t> minutes, const std::optional<std::string>& at);

// Customers by phone (a text of at least 10 digits) or by name, and with `withAccounts` the
// accounts matching the same text; customers already listed as an account are left out.
void findCustomers(const HubSend& hub, const std::string& text, bool withAccounts, Then<CustomersFound> done);
// Saves a customer record on the hub; answers the saved `customer`.
void saveCustomer(const HubSend& hub, const boost::json::object& customer, Then<SavedCustomer> done);

// The loyalty balance of the current check's customer (read by its phone; 0 when the hub does not
// know it), its money value and how many points may be redeemed now.
void loyaltyOf(domain::CashierSession& session, const HubSend& hub, Then<LoyaltyBalance> done);
// Redeems `points` against the balance the hub holds now.
void redeemPoints(domain::CashierSession& session, const HubSend& hub, std::int64_t points, Then<Redeemed> done);
// Looks the code up on the hub and redeems the voucher; answers the drop of the amount due.
void redeemVoucher(domain::CashierSession& session, const HubSend& hub, const std::string& code, Then<Redeemed> done);

// How charging `amountMinor` to an account stands against its risk limit: "PASS", else the
// account's action ("WARN" or "BLOCK") with the excess over the limit.
struct AccountRisk {
  std::string action;
  std::int64_t overMinor = 0;
};
AccountRisk accountRisk(std::int64_t balanceMinor, std::optional<std::int64_t> riskLimitMinor, const std::string& riskAction,
                        std::int64_t amountMinor);
// Reads the account from the hub and answers it with the risk of charging `amountMinor` to it.
void accountCharge(const HubSend& hub, const std::string& accountId, std::int64_t amountMinor, Then<AccountCharge> done);

// The order slip through the hub: `copies` posts to /v1/print, one after the other, the copies after
// the first of an automatic print marked as reprints; answers the cashier's text either way.
void printSlipOnHub(const HubSend& hub, const std::string& checkId, const std::optional<std::string>& printerId, int copies, bool automatic,
                    Then<Printed> done);

// `host` and `store` reach the counter's local printer (its configuration's, else the device
// settings').
void addCounterExtraMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store);

} // namespace kuvel::api
