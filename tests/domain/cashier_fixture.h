/*
 * Builds each test's CashierSession from a config whose callbacks are bound to fixture state:
 * events go through accept into both outbox and replica, check lookups read replica, and order
 * numbers come from hubNumber. Helpers open checks on the main or another session, add items and
 * wait on callback answers. expectRefused checks both the DomainError code and that nothing was
 * handed on. Members are declared before session so that device, factory and the catalog exist
 * when session is constructed.
 */
#pragma once
// A cashier session on a small catalogue, the simulated fiscal device and simulated time. Every
// event the session hands on must keep the event contract, and is applied to a replica that
// on-check actions read, as the live link would.
#include "menu_fixture.h"

#include "base/domain_error.h"
#include "domain/apply_event.h"
#include "domain/cashier_session.h"
#include "domain/simulated_fiscal_device.h"
#include "events/contract.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <map>

namespace kuvel::domain::testing {

// Waits for an operation that answers through a callback; the simulated devices answer at once.
template <class R> R answerOf(const std::function<void(std::function<void(R)>)>& start) {
  // The answer stays empty if start never calls back; the failure is reported and a default R is
  // returned so the test can continue.
  std::optional<R> answer;
  start([&](R r) { answer = std::move(r); });
  EXPECT_TRUE(answer) << "no answer";
  return answer.value_or(R{});
}

inline std::shared_ptr<const Catalog> cashierCatalog() {
  MenuFixture menu;
  menu.addProduct("soup", "Mercimek Çorbası", ProductType::ITEM, "FOOD", "GRILL", {});
  menu.addProduct("tea", "Çay", ProductType::ITEM, "DRINK", "BAR", {});
  // Prices are in minor units: soup 10000, tea 300, kebab 7500.
  menu.prices["PRODUCT:soup"] = 10000;
  menu.prices["PRODUCT:tea"] = 300;
  menu.addProduct("kebab", "Adana Kebap", ProductType::ITEM, "FOOD", "GRILL", {});
  menu.prices["PRODUCT:kebab"] = 7500;
  Catalog catalog = std::move(menu.catalog);
  // Version 3 is the only version that catalogFor below resolves.
  catalog.version = 3;
  catalog.brandId = "b1";
  catalog.storeId = "s1";
  catalog.currencyCode = "TRY";
  PriceLayer layer;
  layer.priceListId = "pl";
  layer.scopeType = PriceScope::BRAND;
  layer.scopeId = "b1";
  // Every price in menu.prices goes into one brand-scoped layer, including any the menu fixture
  // already held.
  for (const auto& [key, price] : menu.prices) layer.items.emplace(key, price);
  catalog.priceLayers.push_back(std::move(layer));
  for (const auto& [code, rate] : menu.rates) catalog.taxRates.push_back(TaxRateEntry{code, rate, TimePoint{}, std::nullopt, std::nullopt});
  catalog.stationRoutes = {{"GRILL", "st-grill"}, {"BAR", "st-bar"}};
  // Indexing runs last, after every field and layer is set.
  indexCatalog(catalog);
  return std::make_shared<const Catalog>(std::move(catalog));
}

struct CashierFixture : ::testing::Test {
  SimulatedTime time;
  events::EventFactory factory{{"t1", "s1", "pos-1"}, 0, time};
  std::vector<events::Event> outbox;
  std::map<std::string, Check> replica;
  std::shared_ptr<const Catalog> catalog = cashierCatalog();
  SimulatedFiscalDevice device;
  // When hubNumber is empty, orderNumber answers nullopt, and the session test shows the session
  // then numbers from its own counter.
  std::optional<std::int64_t> hubNumber;
  CashierSession session{config(&device), factory};

  CashierSessionConfig config(FiscalDevice* fiscal) {
    CashierSessionConfig c;
    c.storeId = "s1";
    c.userId = "u-cashier";
    c.outbox = [this](const events::Event& e) { accept(e); };
    c.catalog = [this] { return catalog; };
    // Any other version gets null.
    c.catalogFor = [this](std::int64_t version) { return version == catalog->version ? catalog : nullptr; };
    c.lookupCheck = [this](const std::string& id) -> std::optional<Check> {
      auto found = replica.find(id);
      if (found == replica.end()) return std::nullopt;
      return found->second;
    };
    c.lookupRebuilt = [this](const std::string& sourceId) -> std::optional<Check> {
      // Returns the first non-voided check whose sourceCheckId matches, scanning in map order by
      // check id.
      for (const auto& [id, check] : replica)
        if (check.sourceCheckId == sourceId && check.status != CheckStatus::VOIDED) return check;
      return std::nullopt;
    };
    c.fiscal = fiscal;
    c.fiscalDeviceId = "fd-1";
    c.departments = [] { return std::vector<FiscalDepartment>{{1, "FOOD", 1000, std::nullopt}, {2, "DRINK", 2000, std::nullopt}}; };
    c.paymentMethodIds = PaymentMethodIds{"m-cash", "m-card", "m-meal", "m-bank", std::nullopt};
    c.businessDate = [] { return std::string("2026-12-12"); };
    // Answers synchronously with whatever hubNumber holds at the moment of the call.
    c.orderNumber = [this](const std::string&, std::function<void(std::optional<std::int64_t>)> done) { done(hubNumber); };
    c.now = &time;
    return c;
  }

  void accept(const events::Event& e) {
    const auto validation = events::validateEvent(boost::json::parse(e.json()));
    // A contract failure is reported, but the event is still recorded and applied, so one bad
    // event does not cascade into unrelated failures.
    for (const auto& p : validation.problems) ADD_FAILURE() << e.envelope().type << " breaks the contract at " << p.path << ": " << p.message;
    outbox.push_back(e);
    auto known = replica.find(e.envelope().checkId);
    // The first event for a check id is applied to null; later events are applied to the stored
    // replica entry, which is then replaced.
    replica.insert_or_assign(e.envelope().checkId, applyEvent(known == replica.end() ? nullptr : &known->second, e.envelope()));
  }

  std::string open(ServiceType serviceType = ServiceType::TAKEAWAY, std::optional<std::string> tableId = std::nullopt,
                   CashierSession* on = nullptr) {
    CashierSession& s = on ? *on : session;
    const auto result = answerOf<SessionResult>([&](Done done) { s.openCheck({serviceType, tableId, std::nullopt}, done); });
    EXPECT_TRUE(result.ok) << result.message;
    // Returns an empty string when opening left no current check.
    return s.current() ? s.current()->id : "";
  }

  void add(const std::string& productId, std::int64_t quantity = 1) {
    OrderItemInput item;
    item.productId = productId;
    item.quantity = quantity;
    session.addItem(item);
  }

  const Check& check() const { return *session.current(); }
  const Check& stored(const std::string& id) const { return replica.at(id); }
  const boost::json::object& lastPayload() const { return outbox.back().envelope().payload; }

  std::vector<std::string> typesSince(std::size_t from) const {
    std::vector<std::string> types;
    for (std::size_t i = from; i < outbox.size(); ++i) types.push_back(outbox[i].envelope().type);
    return types;
  }

  // Expects a DomainError with this code (and message, when given) and no event handed on.
  template <class F> void expectRefused(F&& action, const std::string& code, const std::string& message = "") {
    // The outbox size is taken before the action, so a refusal that still emitted events fails the
    // last expectation.
    const std::size_t before = outbox.size();
    try {
      action();
      // Reached only if the action returned normally. Exceptions other than DomainError are not
      // caught here.
      ADD_FAILURE() << "accepted; expected " << code;
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), code);
      // An empty message means only the code is checked.
      if (!message.empty()) {
        EXPECT_EQ(std::string(e.what()), message);
      }
    }
    EXPECT_EQ(outbox.size(), before) << "a refused action handed on events";
  }
};

} // namespace kuvel::domain::testing
