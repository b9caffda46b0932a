/*
 * Registers the kiosk's screen methods and push topics on the ScreenApi. Every method goes through
 * KioskGate, so it is refused while no kiosk runs; the staffOnly ones also need a signed-in person
 * whose role opens their section. Guest and cart methods read and change the running kiosk's
 * session and build the menu and the cart from it. Payment methods hand off to the session and
 * print slips. Staff methods sign people in and out through the gate, and the day-end and area
 * methods call the runtime's staff, checks and config parts. add() registers everything and hooks
 * Boot's kiosk start, which forgets the signed-in person and subscribes the new runtime's
 * catalogue, availability and config changes to their topics.
 */
#include "api/kiosk_methods.h"
#include "api/kiosk_gate.h"
#include "api/kiosk_menu.h"
#include "api/sale_params.h"
#include "api/shared_records.h"

#include "base/hub_route.h"
#include "base/instant.h"
#include "base/money_text.h"
#include "catalog/catalog_write.h"
#include "catalog/kiosk_appearance.h"
#include "runtime/boot.h"
#include "runtime/kiosk_staff_rules.h"
#include "staff/permissions.h"

#include <qrcodegen.hpp>

#include <memory>

namespace json = boost::json;

namespace kuvel::api {
namespace {

// Answer of kiosk.state, built only after the fiscal device has answered its capabilities request.
struct KioskStatus {
  bool linked = false;
  std::string hubUrl; // the base of picture paths
  LinkStatus link;
  boost::json::object settings; // the flow settings
  boost::json::value appearance;
  bool hasPrinter = false;
  // True when the runtime's pavo() returns a non-null pointer.
  bool pavo = false;
  std::string businessDate;
  std::vector<std::string> mealCardProviders; // the device's, limited to those the look offers
  bool paymentInFlight = false;
  Nullable<std::string> storeName; // from the catalogue's printing record
};
KUVEL_RECORD(KioskStatus, (linked, hubUrl, link, settings, appearance, hasPrinter, pavo, businessDate, mealCardProviders, paymentInFlight, storeName))

struct LanguageChoice {
  std::optional<std::string> language; // sets the guest's language
};
BOOST_DESCRIBE_STRUCT(LanguageChoice, (), (language))

struct KioskCatalog {
  // The session's language after any change this request made.
  std::string language;
  boost::json::value catalog; // the active catalogue in that language
  boost::json::array availability;
};
KUVEL_RECORD(KioskCatalog, (language, catalog, availability))

struct PriceAsked {
  std::optional<ItemType> itemType; // PRODUCT
  std::string itemId;
};
BOOST_DESCRIBE_STRUCT(PriceAsked, (), (itemType, itemId))

struct PriceInForce {
  Nullable<std::int64_t> priceMinor; // null when none is in force
};
BOOST_DESCRIBE_STRUCT(PriceInForce, (), (priceMinor))

struct KioskItem {
  OrderedItem item;
};
BOOST_DESCRIBE_STRUCT(KioskItem, (), (item))

struct KeyedItem {
  std::string key;
  OrderedItem item;
};
BOOST_DESCRIBE_STRUCT(KeyedItem, (), (key, item))

struct PricedLines {
  std::int64_t totalMinor = 0;
  std::vector<domain::CheckLine> lines;
};
KUVEL_RECORD(PricedLines, (totalMinor, lines))

struct CartEntry {
  std::string key;
  std::string productId;
  std::int64_t quantity = 0;
  std::int64_t unitTotalMinor = 0;
  std::vector<domain::CheckLine> lines;
};
KUVEL_RECORD(CartEntry, (key, productId, quantity, unitTotalMinor, lines))

struct CartPromotion {
  std::string campaignId;
  std::string campaignName;
  Nullable<std::string> itemKey;
  std::int64_t amountMinor = 0;
};
KUVEL_RECORD(CartPromotion, (campaignId, campaignName, itemKey, amountMinor))

// A gift the cart has earned but does not hold yet: the guest adds one of the products.
struct CartReward {
  std::string campaignId;
  std::string campaignName;
  std::vector<std::string> productIds; // orderable now
  // 1 unless the reward carries an integer "quantity".
  std::int64_t quantity = 1;
};
KUVEL_RECORD(CartReward, (campaignId, campaignName, productIds, quantity))

struct Cart {
  std::vector<CartEntry> items;
  std::int64_t totalMinor = 0;
  // Taken from the session's promotions total, not derived here from totalMinor and payableMinor.
  std::int64_t discountMinor = 0;
  std::int64_t payableMinor = 0;
  std::int64_t itemCount = 0;
  std::vector<CartPromotion> promotions;
  std::vector<CartReward> pendingRewards;
};
KUVEL_RECORD(Cart, (items, totalMinor, discountMinor, payableMinor, itemCount, promotions, pendingRewards))

struct CartNow {
  Cart cart;
};
KUVEL_RECORD(CartNow, (cart))

// An item priced into the cart (or refused by the pricing rules), and the cart after it.
struct CartChange {
  // When ok is false, message and code come from the pricing and the totals stay unset. cart is
  // set only by the methods that change the cart (add, replace), and then even on a refusal.
  bool ok = false;
  std::optional<std::string> message;
  std::optional<std::string> code;
  std::optional<std::int64_t> totalMinor;
  std::optional<std::vector<domain::CheckLine>> lines;
  std::optional<Cart> cart;
};
KUVEL_RECORD(CartChange, (ok, message, code, totalMinor, lines, cart))

struct QuantityAsked {
  std::string key;
  std::int64_t quantity = 0; // 0 or less removes
};
BOOST_DESCRIBE_STRUCT(QuantityAsked, (), (key, quantity))

struct UpsellsAsked {
  std::optional<std::int64_t> count; // 3
};
BOOST_DESCRIBE_STRUCT(UpsellsAsked, (), (count))

struct ProductIds {
  std::vector<std::string> productIds;
};
BOOST_DESCRIBE_STRUCT(ProductIds, (), (productIds))

struct OrderEdit {
  std::optional<ServiceType> serviceType; // DINE_IN or TAKEAWAY
  std::optional<std::string> pickupName;
  std::optional<std::string> tableTent;
  Edit<boost::json::object> billing;
};
BOOST_DESCRIBE_STRUCT(OrderEdit, (), (serviceType, pickupName, tableTent, billing))

struct CardAsked {
  std::optional<PaymentType> paymentType; // CARD; CARD, MEAL_CARD or CASH
  std::optional<std::string> provider;
};
BOOST_DESCRIBE_STRUCT(CardAsked, (), (paymentType, provider))

// The order as the guest's ticket shows it, read from the check (the session has started over).
struct PlacedOrder {
  std::string checkId;
  std::int64_t displayNumber = 0;
  Nullable<std::string> pickupName;
  Nullable<std::string> tableTent; // eat-in with a stand only
  ServiceType serviceType{};
};
KUVEL_RECORD(PlacedOrder, (checkId, displayNumber, pickupName, tableTent, serviceType))

struct CardPaid {
  bool ok = false;
  std::optional<std::string> message;
  std::optional<std::string> reason; // DEVICE_ERROR, DECLINED or UNKNOWN
  std::optional<PlacedOrder> order;  // on success; its order slip is being printed
};
KUVEL_RECORD(CardPaid, (ok, message, reason, order))

enum class SlipPrinted { PRINTED, NO_PRINTER, OFFLINE, FAILED };
BOOST_DESCRIBE_ENUM(SlipPrinted, PRINTED, NO_PRINTER, OFFLINE, FAILED)

struct CashRequested {
  PlacedOrder order;
  std::string token;                // the guest's cash QR
  std::vector<std::string> qrRows;  // its symbol (error correction M), a row of "1" dark and "0" light modules each
  std::string expiresAt;
  std::int64_t totalMinor = 0;
  // Starts as FAILED and is overwritten with the printing outcome before the answer is sent.
  SlipPrinted printed{}; // the cash QR slip
};
KUVEL_RECORD(CashRequested, (order, token, qrRows, expiresAt, totalMinor, printed))

struct SlipAsked {
  std::optional<printing::SlipType> slipType; // ORDER_SLIP; ORDER_SLIP or CASH_QR_SLIP
  std::string checkId;
  std::optional<std::string> qrToken;
};
BOOST_DESCRIBE_STRUCT(SlipAsked, (), (slipType, checkId, qrToken))

struct SlipOutcome {
  SlipPrinted printed{};
};
BOOST_DESCRIBE_STRUCT(SlipOutcome, (), (printed))

enum class Recovery { NOTHING, RESOLVED, UNKNOWN };
BOOST_DESCRIBE_ENUM(Recovery, NOTHING, RESOLVED, UNKNOWN)

struct Recovered {
  Recovery result{};
};
BOOST_DESCRIBE_STRUCT(Recovered, (), (result))

struct AccessAsked {
  std::optional<bool> refresh; // the roster from the hub first
};
BOOST_DESCRIBE_STRUCT(AccessAsked, (), (refresh))

struct StaffAccess {
  bool enabled = false; // someone can sign in
  std::int64_t lockedSeconds = 0;
};
BOOST_DESCRIBE_STRUCT(StaffAccess, (), (enabled, lockedSeconds))

struct KioskPin {
  std::string pin;
};
BOOST_DESCRIBE_STRUCT(KioskPin, (), (pin))

enum class PersonKind { TECH, STAFF };
BOOST_DESCRIBE_ENUM(PersonKind, TECH, STAFF)

struct KioskSections {
  bool reports = false;
  bool refund = false;
  bool menu = false;
  bool settings = false;
};
KUVEL_RECORD(KioskSections, (reports, refund, menu, settings))

struct KioskPersonView {
  PersonKind kind{};
  std::string name;
  Nullable<std::string> role;
  Nullable<std::string> roleLabel;
  Nullable<std::string> userId;
  KioskSections sections;
};
KUVEL_RECORD(KioskPersonView, (kind, name, role, roleLabel, userId, sections))

struct SignedInPerson {
  KioskPersonView person;
};
BOOST_DESCRIBE_STRUCT(SignedInPerson, (), (person))

struct KioskLogLine {
  std::optional<std::string> level; // DEBUG, INFO, WARN, ERROR; INFO
  std::string message;
  std::optional<boost::json::object> context;
};
BOOST_DESCRIBE_STRUCT(KioskLogLine, (), (level, message, context))

struct ReportDays {
  boost::json::array days; // business dates the hub knows
};
BOOST_DESCRIBE_STRUCT(ReportDays, (), (days))

struct DayReport {
  std::string businessDate;
  fiscal::ReportSource source{};
  boost::json::object report;
  std::optional<std::string> message; // when LOCAL
  Nullable<std::string> zRefusal;     // why the day end cannot run now (today only)
};
KUVEL_RECORD(DayReport, (businessDate, source, report, message, zRefusal))

struct ReportPrinted {
  fiscal::Printed printed{};
  std::string message;
};
BOOST_DESCRIBE_STRUCT(ReportPrinted, (), (printed, message))

struct ZTaken {
  std::string zNo;
  std::string status; // MATCHED, MISMATCH or NO_DATA
  fiscal::ZSide ours;
  fiscal::ZSide device;
  std::int64_t differenceMinor = 0;
  // True when the Z outcome carries a report id, that is when the hub stored it.
  bool stored = false;
  fiscal::Printed printed{};
  std::string message;
};
KUVEL_RECORD(ZTaken, (zNo, status, ours, device, differenceMinor, stored, printed, message))

struct RefundRequest {
  std::string checkId;
  std::optional<std::string> businessDate;
  std::string refundedPaymentId;
  std::vector<std::string> lineIds;
  // Defaults to false.
  std::optional<bool> inCash;
};
BOOST_DESCRIBE_STRUCT(RefundRequest, (), (checkId, businessDate, refundedPaymentId, lineIds, inCash))

struct Refunded {
  std::string paymentId;
  std::int64_t amountMinor = 0;
  PaymentType paymentType{};
  std::string receiptNo;
};
KUVEL_RECORD(Refunded, (paymentId, amountMinor, paymentType, receiptNo))

struct AvailabilityEntries {
  boost::json::array entries; // the latest availability entries
};
KUVEL_RECORD(AvailabilityEntries, (entries))

CartChange priced(const sync::PricedItem& item, std::optional<Cart> cart = std::nullopt) {
  // A refusal keeps the pricing's message and gives a code only when it is non-empty. The cart
  // passes through in both branches, so a refused add still returns the cart as it stands.
  if (!item.ok) return {false, item.message, item.code.empty() ? std::nullopt : std::optional(item.code), std::nullopt, std::nullopt, std::move(cart)};
  return {true, std::nullopt, std::nullopt, item.totalMinor, item.lines, std::move(cart)};
}

// The products a reward's target names, itself or through its categories, known ones once each.
std::vector<std::string> rewardProducts(const Catalog& catalog, const json::object& reward) {
  std::vector<std::string> ids;
  const auto* target = reward.if_contains("target");
  if (!target || !target->is_object()) return ids;
  // take keeps an id only when the catalogue knows the product and it is not already listed.
  // Direct product ids come first, then category members. A target of products [p1] and categories
  // [c] where c holds [p1, p2] gives [p1, p2].
  auto take = [&](std::string_view id) {
    if (catalog.product(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
  };
  if (const auto* products = target->as_object().if_contains("productIds"); products && products->is_array())
    for (const auto& id : products->as_array())
      if (id.is_string()) take(id.as_string());
  // Each category id is matched by scanning all categories; an id that matches none adds nothing.
  if (const auto* categories = target->as_object().if_contains("categoryIds"); categories && categories->is_array())
    for (const auto& id : categories->as_array())
      for (const auto& category : catalog.categories)
        if (id.is_string() && category.id == id.as_string())
          for (const auto& productId : category.productIds) take(productId);
  return ids;
}

Cart cartOf(sync::KioskSession& session) {
  // Totals and item count come straight from the session; discount, promotions and rewards are
  // filled in below.
  Cart cart{{}, session.totalMinor(), 0, session.payableMinor(), static_cast<std::int64_t>(session.itemCount()), {}, {}};
  for (const auto& item : session.cart()) cart.items.push_back({item.key, item.input.productId, item.input.quantity, item.unitTotalMinor, item.lines});
  const auto promotions = session.promotions();
  cart.discountMinor = promotions.totalDiscountMinor;
  for (const auto& d : promotions.discounts) cart.promotions.push_back({d.campaignId, d.campaignName, d.itemKey, d.amountMinor});
  for (const auto& reward : promotions.pendingRewards) {
    // Only products the session reports as available are offered, so a reward can reach the screen
    // with an empty product list.
    CartReward offered{reward.campaignId, reward.campaignName, {}, 1};
    for (const auto& id : rewardProducts(*session.catalog(), reward.reward))
      if (session.isAvailable(id)) offered.productIds.push_back(id);
    // A missing or non-integer quantity keeps the default of 1.
    if (const auto* quantity = reward.reward.if_contains("quantity"); quantity && quantity->is_int64()) offered.quantity = quantity->as_int64();
    cart.pendingRewards.push_back(std::move(offered));
  }
  return cart;
}

// Encodes the text with medium error correction. Row index is y and character index is x, so a
// symbol of size 21 becomes 21 strings of 21 characters.
std::vector<std::string> qrRows(const std::string& text) {
  const auto symbol = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
  std::vector<std::string> rows(static_cast<std::size_t>(symbol.getSize()), std::string(static_cast<std::size_t>(symbol.getSize()), '0'));
  for (int y = 0; y < symbol.getSize(); ++y)
    for (int x = 0; x < symbol.getSize(); ++x)
      if (symbol.getModule(x, y)) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '1';
  return rows;
}

// A printing record that is not an object, or a storeName that is missing, not a string or empty,
// gives null.
Nullable<std::string> storeNameOf(const Catalog& catalog) {
  const auto* printing = catalog.printing.if_object();
  const auto* name = printing ? printing->if_contains("storeName") : nullptr;
  if (!name || !name->is_string() || name->as_string().empty()) return std::nullopt;
  return std::string(name->as_string());
}

// The table tent is kept only for eat-in orders; a takeaway check's tent is dropped.
PlacedOrder placedOrder(const domain::Check& check) {
  PlacedOrder order{check.id, check.displayNumber, check.pickupName, std::nullopt, check.serviceType};
  if (check.serviceType == ServiceType::DINE_IN) order.tableTent = check.tableTent;
  return order;
}

// Uses the session's translated display catalogue, its pricing availability and language, and the
// kiosk settings' hidden categories. Non-string hidden ids are ignored.
KioskMenu menuOf(runtime::KioskRuntime& k) {
  auto& session = k.session();
  const auto shown = session.display();
  const auto pricing = session.pricing();
  KioskMenuContext context{k.session().catalog()->storeId, session.serviceType, k.now(), pricing.isAvailable, {}, session.language, k.hubUrl()};
  for (const auto& id : k.settings().hiddenCategories)
    if (id.is_string()) context.hiddenCategories.emplace(id.as_string());
  return kioskMenu(*shown, context);
}

// The kiosk prices what it sells itself: a guest's screen gives no scale label.
domain::OrderItemInput guestItem(const OrderedItem& item) {
  auto input = orderItemOf(item);
  input.labelAmountMinor.reset();
  return input;
}

KioskPersonView personView(const staff::KioskPerson& person) {
  // For a TECH person no member data is read, so role, label and user id stay null. Each section
  // flag asks mayOpenSection, the same rule the gate's refusalFor applies.
  const bool tech = person.kind == staff::KioskPersonKind::TECH;
  KioskPersonView view{tech ? PersonKind::TECH : PersonKind::STAFF, staff::displayName(person), std::nullopt, std::nullopt, std::nullopt, {}};
  if (!tech) {
    view.role = person.member->role;
    view.roleLabel = std::string(staff::roleLabel(person.member->role));
    view.userId = person.member->userId;
  }
  view.sections = {staff::mayOpenSection(person, "reports"), staff::mayOpenSection(person, "refund"), staff::mayOpenSection(person, "menu"),
                   staff::mayOpenSection(person, "settings")};
  return view;
}

// Text for log lines: a staff member's name with the role label in brackets, or just the name for
// a TECH person.
std::string personText(const staff::KioskPerson& person) {
  if (person.kind == staff::KioskPersonKind::TECH) return staff::displayName(person);
  return staff::displayName(person) + " (" + std::string(staff::roleLabel(person.member->role)) + ")";
}

// A one-to-one mapping; a value outside the listed cases falls through to FAILED.
SlipPrinted printedOf(printing::PrintOutcome outcome) {
  switch (outcome) {
  case printing::PrintOutcome::PRINTED: return SlipPrinted::PRINTED;
  case printing::PrintOutcome::NO_PRINTER: return SlipPrinted::NO_PRINTER;
  case printing::PrintOutcome::OFFLINE: return SlipPrinted::OFFLINE;
  case printing::PrintOutcome::FAILED: return SlipPrinted::FAILED;
  }
  return SlipPrinted::FAILED;
}

// A one-to-one mapping; a value outside the listed cases falls through to UNKNOWN.
Recovery recoveryOf(domain::RecoveryResult result) {
  switch (result) {
  case domain::RecoveryResult::NOTHING: return Recovery::NOTHING;
  case domain::RecoveryResult::RESOLVED: return Recovery::RESOLVED;
  case domain::RecoveryResult::UNKNOWN: return Recovery::UNKNOWN;
  }
  return Recovery::UNKNOWN;
}

// Operator-facing text for a print result; a value outside the listed cases gives an empty string.
std::string reportPrintText(fiscal::Printed printed) {
  switch (printed) {
  case fiscal::Printed::PRINTED: return "Rapor yazıcıya gönderildi.";
  case fiscal::Printed::NO_PRINTER:
    return "Yazıcı yok: kioskun kendi yazıcısı (Ayarlar → Fiş yazıcısı) ya da şubede bu kioska atanmış ağ yazıcısı tanımlı değil.";
  case fiscal::Printed::OFFLINE: return "Hub'a ulaşılamadı; rapor yazdırılamadı.";
  }
  return "";
}

using KioskRuntimeRef = runtime::KioskRuntime&;

// Owns the gate, which it also passes to addKioskAreaMethods, so both sets of methods see the same
// signed-in person. The topic members are initialised from api_, which must therefore stay
// declared before them.
class KioskMethods : public std::enable_shared_from_this<KioskMethods> {
public:
  KioskMethods(ScreenApi& api, runtime::Boot& boot) : api_(api), boot_(boot), gate_(std::make_shared<KioskGate>(api, boot)) {}

  void add();

private:
  // Each method holds these methods alive with it.
  template <class P, class R, class F> void kiosk(const char* name, F method) { gate_->kiosk<P, R>(name, kept<P, R>(std::move(method))); }
  template <class P, class R, class F> void staffOnly(const char* name, const char* section, F method) {
    gate_->staffOnly<P, R>(name, section, kept<P, R>(std::move(method)));
  }
  // Each registered method captures a shared pointer to this object, which keeps the object, and
  // with it the `this` captured by the inner lambdas, alive for as long as the method is held.
  template <class P, class R, class F> auto kept(F method) {
    return [self = shared_from_this(), method = std::move(method)](KioskRuntimeRef runtime, const P& params, const Answer<R>& answer) {
      method(runtime, params, answer);
    };
  }

  void addGuestMethods();
  void addCartMethods();
  void addPaymentMethods();
  void addStaffMethods();
  void addDayEndMethods();
  void addAreaMethods();
  void follow(runtime::KioskRuntime& runtime);

  ScreenApi& api_;
  runtime::Boot& boot_;
  std::shared_ptr<KioskGate> gate_;
  Push<CatalogChanged> catalogChanged_ = api_.topic<CatalogChanged>("catalog.changed");
  Push<AvailabilityEntries> availabilityChanged_ = api_.topic<AvailabilityEntries>("availability.changed");
  Push<ConfigData> configChanged_ = api_.topic<ConfigData>("config.changed");
  Push<KioskMenu> menuChanged_ = api_.topic<KioskMenu>("kiosk.menu");
};

using KioskRuntime = runtime::KioskRuntime;

void KioskMethods::add() {
  addGuestMethods();
  addCartMethods();
  addPaymentMethods();
  addStaffMethods();
  addDayEndMethods();
  addAreaMethods();
  addKioskAreaMethods(gate_);
  // The handler replaces whatever Boot held before. On every kiosk start the person is signed out
  // first, then the new runtime's changes are followed.
  boot_.onKioskStarted = [this, self = shared_from_this()](KioskRuntime& runtime) {
    gate_->signOut();
    follow(runtime);
  };
}

void KioskMethods::follow(KioskRuntime& runtime) {
  // The runtime is captured by reference. Catalogue and availability changes each push their own
  // topic and then a freshly built menu, so a menu screen never has to rebuild the menu itself.
  runtime.onCatalogChange([this, &runtime] {
    catalogChanged_({runtime.session().catalog()->version});
    menuChanged_(menuOf(runtime));
  });
  runtime.onAvailabilityChange([this, &runtime](const json::array& entries) {
    availabilityChanged_({entries});
    menuChanged_(menuOf(runtime));
  });
  // A config change pushes only the screen form of the config, not the changed object handed to
  // the callback.
  runtime.config().onChange([this, &runtime](const json::object&) { configChanged_({runtime.config().forScreen()}); });
}

void KioskMethods::addGuestMethods() {
  kiosk<Empty, Outcome<KioskStatus>>("kiosk.state", [](KioskRuntime& k, const Empty&, const Answer<Outcome<KioskStatus>>& answer) {
    // A device that cannot say what it takes offers no meal cards.
    k.fiscal().getCapabilities([&k, answer](domain::DeviceResult<domain::FiscalCapabilities> capabilities) {
      std::vector<std::string> providers;
      if (const auto* known = std::get_if<domain::FiscalCapabilities>(&capabilities)) providers = known->mealCardProviders;
      // answer is copied and k captured by reference, because this callback runs after the device
      // replies, not while kiosk.state is still executing.
      answer(KioskStatus{k.linked(), k.hubUrl(), record_json::recordOf<LinkStatus>(k.linkStatus()), runtime::kioskSettingsJson(k.settings()),
                         k.settings().appearance, k.hasPrinter(), k.pavo() != nullptr, k.session().businessDateNow(),
                         kioskMealCards(k.settings().appearance, providers), k.session().paymentInFlight(), storeNameOf(*k.session().catalog())});
    });
  });
  kiosk<LanguageChoice, Outcome<KioskMenu>>("kiosk.menu", [](KioskRuntime& k, const LanguageChoice& asked, const Answer<Outcome<KioskMenu>>& answer) {
    // The chosen language is stored on the session, so it also applies to later menu, catalogue
    // and pricing calls.
    if (asked.language) k.session().language = *asked.language;
    answer(menuOf(k));
  });
  kiosk<LanguageChoice, Outcome<KioskCatalog>>("kiosk.catalog", [](KioskRuntime& k, const LanguageChoice& asked, const Answer<Outcome<KioskCatalog>>& answer) {
    if (asked.language) k.session().language = *asked.language;
    const auto display = k.session().display();
    answer(KioskCatalog{k.session().language, catalogForScreens(*display), k.availability()});
  });
  kiosk<PriceAsked, Outcome<PriceInForce>>("kiosk.price", [](KioskRuntime& k, const PriceAsked& asked, const Answer<Outcome<PriceInForce>>& answer) {
    // Without an item type the item is priced as a PRODUCT.
    answer(PriceInForce{k.session().price(asked.itemType.value_or(ItemType::PRODUCT), asked.itemId)});
  });
  kiosk<UpsellsAsked, Outcome<ProductIds>>("kiosk.upsells", [](KioskRuntime& k, const UpsellsAsked& asked, const Answer<Outcome<ProductIds>>& answer) {
    ProductIds ids;
    // The count defaults to 3 and is clamped to 0..100, so -5 asks for none and 500 asks for 100.
    for (const auto& product : k.session().upsells(static_cast<std::size_t>(std::clamp<std::int64_t>(asked.count.value_or(3), 0, 100)))) {
      ids.productIds.push_back(product.id);
    }
    answer(ids);
  });
}

void KioskMethods::addCartMethods() {
  kiosk<KioskItem, CartChange>("kiosk.priceItem", [](KioskRuntime& k, const KioskItem& asked, const Answer<CartChange>& answer) {
    // Prices the item without touching the cart, so no cart is returned.
    answer(priced(k.session().priceItem(guestItem(asked.item))));
  });
  kiosk<KioskItem, CartChange>("kiosk.add", [](KioskRuntime& k, const KioskItem& asked, const Answer<CartChange>& answer) {
    const auto added = k.session().add(guestItem(asked.item));
    answer(priced(added, cartOf(k.session())));
  });
  kiosk<KeyedItem, CartChange>("kiosk.replace", [](KioskRuntime& k, const KeyedItem& asked, const Answer<CartChange>& answer) {
    const auto replaced = k.session().replace(asked.key, guestItem(asked.item));
    answer(priced(replaced, cartOf(k.session())));
  });
  kiosk<QuantityAsked, Outcome<CartNow>>("kiosk.setQuantity", [](KioskRuntime& k, const QuantityAsked& asked, const Answer<Outcome<CartNow>>& answer) {
    k.session().setQuantity(asked.key, asked.quantity);
    answer(CartNow{cartOf(k.session())});
  });
  kiosk<Empty, Outcome<CartNow>>("kiosk.cart", [](KioskRuntime& k, const Empty&, const Answer<Outcome<CartNow>>& answer) { answer(CartNow{cartOf(k.session())}); });
  kiosk<OrderEdit, Outcome<CartNow>>("kiosk.setOrder", [](KioskRuntime& k, const OrderEdit& edit, const Answer<Outcome<CartNow>>& answer) {
    auto& session = k.session();
    if (edit.serviceType) {
      // The type is checked before any field is written, so a bad type leaves pickup name, tent
      // and billing unchanged too.
      if (*edit.serviceType != ServiceType::DINE_IN && *edit.serviceType != ServiceType::TAKEAWAY) {
        return answer.error({"BAD_PARAMS", "serviceType DINE_IN ya da TAKEAWAY olmalı"});
      }
      session.serviceType = *edit.serviceType;
    }
    if (edit.pickupName) session.pickupName = *edit.pickupName;
    if (edit.tableTent) session.tableTent = *edit.tableTent;
    // Billing changes only when the edit names it.
    if (edit.billing.given) session.billing = edit.billing.value;
    answer(CartNow{cartOf(session)});
  });
  kiosk<Empty, Outcome<Empty>>("kiosk.reset", [](KioskRuntime& k, const Empty&, const Answer<Outcome<Empty>>& answer) {
    // The session refuses to reset while a payment is running; the screen gets the code
    // PAYMENT_IN_FLIGHT.
    if (!k.session().reset()) return answer(refusalWithCode("PAYMENT_IN_FLIGHT", "Ödeme sürüyor; sipariş ödeme bitmeden iptal edilemez."));
    answer(Empty{});
  });
}

void KioskMethods::addPaymentMethods() {
  kiosk<CardAsked, CardPaid>("kiosk.payByCard", [](KioskRuntime& k, const CardAsked& asked, const Answer<CardPaid>& answer) {
    const auto type = asked.paymentType.value_or(PaymentType::CARD);
    // Any type other than these three is refused before the session is touched.
    if (type != PaymentType::CARD && type != PaymentType::MEAL_CARD && type != PaymentType::CASH) {
      return answer.error({"BAD_PARAMS", "paymentType CARD, MEAL_CARD ya da CASH olmalı"});
    }
    k.session().payByCard(type, asked.provider, [&k, answer](sync::KioskPayment paid) {
      // A failed payment without a reason is reported as DEVICE_ERROR.
      if (!paid.outcome.ok) return answer(CardPaid{false, paid.outcome.message, paid.outcome.reason.value_or("DEVICE_ERROR"), std::nullopt});
      const auto* check = k.session().checkState(paid.checkId);
      // When the session no longer holds the check, the ticket is built from the payment's id and
      // number alone, as TAKEAWAY with no name or tent.
      auto order = check ? placedOrder(*check) : PlacedOrder{paid.checkId, paid.displayNumber, std::nullopt, std::nullopt, ServiceType::TAKEAWAY};
      // The guest's order slip is printed here, once per paid order, whatever the screen does next;
      // a printing failure is the printer's log entry, not the guest's concern.
      k.printSlip({printing::SlipType::ORDER_SLIP, paid.checkId, std::nullopt}, [](printing::PrintOutcome) {});
      answer(CardPaid{true, std::nullopt, std::nullopt, std::move(order)});
    });
  });
  kiosk<Empty, Outcome<CashRequested>>("kiosk.requestCashPayment", [](KioskRuntime& k, const Empty&, const Answer<Outcome<CashRequested>>& answer) {
    k.session().requestCashPayment([&k, answer](sync::CashRequest cash) {
      if (!cash.ok) return answer(refusalWithCode(cash.code, cash.message));
      const auto* check = k.session().checkState(cash.checkId);
      auto order = check ? placedOrder(*check) : PlacedOrder{cash.checkId, cash.displayNumber, std::nullopt, std::nullopt, ServiceType::TAKEAWAY};
      // Unlike a card payment, the answer waits for the cash QR slip's printing outcome so the
      // screen can tell whether a slip came out.
      CashRequested requested{std::move(order), cash.token, qrRows(cash.token), cash.expiresAt, cash.totalMinor, SlipPrinted::FAILED};
      k.printSlip({printing::SlipType::CASH_QR_SLIP, cash.checkId, cash.token}, [answer, requested](printing::PrintOutcome printed) mutable {
        requested.printed = printedOf(printed);
        answer(requested);
      });
    });
  });
  kiosk<SlipAsked, Outcome<SlipOutcome>>("kiosk.printSlip", [](KioskRuntime& k, const SlipAsked& asked, const Answer<Outcome<SlipOutcome>>& answer) {
    // Defaults to the order slip; any other slip type is refused.
    const auto type = asked.slipType.value_or(printing::SlipType::ORDER_SLIP);
    if (type != printing::SlipType::ORDER_SLIP && type != printing::SlipType::CASH_QR_SLIP) {
      return answer.error({"BAD_PARAMS", "slipType ORDER_SLIP ya da CASH_QR_SLIP olmalı"});
    }
    k.printSlip({type, asked.checkId, asked.qrToken}, [answer](printing::PrintOutcome printed) { answer(SlipOutcome{printedOf(printed)}); });
  });
  kiosk<Empty, Outcome<Recovered>>("kiosk.recover", [](KioskRuntime& k, const Empty&, const Answer<Outcome<Recovered>>& answer) {
    k.session().recover([answer](domain::RecoveryResult result) { answer(Recovered{recoveryOf(result)}); });
  });
}

void KioskMethods::addStaffMethods() {
  kiosk<AccessAsked, Outcome<StaffAccess>>("kiosk.staffAccess", [](KioskRuntime& k, const AccessAsked& asked, const Answer<Outcome<StaffAccess>>& answer) {
    // The answer reads enabled and lockedSeconds only after an optional roster refresh has
    // finished.
    auto access = [&k, answer] { answer(StaffAccess{k.signIn().enabled(), k.signIn().lockedSeconds()}); };
    if (!asked.refresh.value_or(false)) return access();
    k.signIn().refresh(access);
  });
  kiosk<KioskPin, Outcome<SignedInPerson>>("kiosk.signIn", [this](KioskRuntime& k, const KioskPin& entry, const Answer<Outcome<SignedInPerson>>& answer) {
    k.signIn().check(entry.pin, [this, &k, answer](const staff::KioskCheckResult& checked) {
      if (!checked.ok) {
        // A refusal without a reason counts as a wrong PIN. The lock message reports the seconds
        // left at the moment of answering.
        switch (checked.reason.value_or(staff::KioskRefusal::WRONG)) {
        case staff::KioskRefusal::LOCKED:
          return answer(refusal("Çok fazla hatalı deneme. " + std::to_string(k.signIn().lockedSeconds()) + " sn bekleyin."));
        case staff::KioskRefusal::NOT_ALLOWED: return answer(refusal("Bu PIN ile kiosk menüsüne girilemez: kasiyer ya da müdür PIN'i gerekir."));
        case staff::KioskRefusal::WRONG: return answer(refusal("PIN hatalı"));
        }
      }
      // Only a successful check gets here; storing the person in the gate is what opens the
      // staffOnly methods.
      gate_->signIn(*checked.person);
      k.log(LogLevel::Info, "Personel menüsü açıldı: " + personText(*checked.person));
      answer(SignedInPerson{personView(*checked.person)});
    });
  });
  kiosk<Empty, Outcome<Empty>>("kiosk.signOut", [this](KioskRuntime&, const Empty&, const Answer<Outcome<Empty>>& answer) {
    gate_->signOut();
    answer(Empty{});
  });
  kiosk<KioskLogLine, Outcome<Empty>>("kiosk.log", [this](KioskRuntime& k, const KioskLogLine& line, const Answer<Outcome<Empty>>& answer) {
    // An unknown level string is logged as Info. When someone is signed in, their name overwrites
    // any "person" key the screen sent in the context.
    const auto level = line.level.value_or("INFO");
    json::object full = line.context.value_or(json::object{});
    if (gate_->person()) full["person"] = gate_->who();
    k.log(level == "ERROR" ? LogLevel::Error : level == "WARN" ? LogLevel::Warn : level == "DEBUG" ? LogLevel::Debug : LogLevel::Info, line.message, full);
    answer(Empty{});
  });
}

void KioskMethods::addDayEndMethods() {
  staffOnly<Empty, Outcome<ReportDays>>("kiosk.days", "reports", [](KioskRuntime& k, const Empty&, const Answer<Outcome<ReportDays>>& answer) {
    k.staff().days([answer](json::array days) { answer(ReportDays{std::move(days)}); });
  });
  staffOnly<DayAsked, Outcome<DayReport>>("kiosk.report", "reports", [](KioskRuntime& k, const DayAsked& asked, const Answer<Outcome<DayReport>>& answer) {
    // Without a date, today's business date is used.
    const auto date = asked.businessDate.value_or(k.session().businessDateNow());
    k.staff().report(date, [&k, answer, date](std::optional<fiscal::SourcedReport> report) {
      if (!report) return answer(refusal("Rapor okunamadı."));
      DayReport day{date, report->source, report->report, std::nullopt, std::nullopt};
      if (report->source == fiscal::ReportSource::LOCAL) day.message = "Hub'a ulaşılamadı: yalnız bu kioskun açıldığından beri sattıkları gösteriliyor.";
      // The day-end refusal is worked out only for today, using the payment-in-flight flag read
      // when the report arrives.
      if (date == k.session().businessDateNow()) day.zRefusal = runtime::zRefusal(report->report, k.session().paymentInFlight());
      answer(day);
    });
  });
  staffOnly<DayAsked, Outcome<ReportPrinted>>("kiosk.printReport", "reports", [](KioskRuntime& k, const DayAsked& asked, const Answer<Outcome<ReportPrinted>>& answer) {
    const auto date = asked.businessDate.value_or(k.session().businessDateNow());
    k.staff().print(date, std::nullopt, std::nullopt, [answer](fiscal::Printed printed) { answer(ReportPrinted{printed, reportPrintText(printed)}); });
  });
  staffOnly<Empty, Outcome<Said>>("kiosk.xReport", "reports", [this](KioskRuntime& k, const Empty&, const Answer<Outcome<Said>>& answer) {
    // The name is read before the device call, so the log names whoever asked even if they sign
    // out meanwhile.
    const std::string who = gate_->who();
    k.staff().xReport([&k, answer, who](domain::DeviceResult<std::monostate> result) {
      if (const auto* failure = std::get_if<domain::DeviceFailure>(&result)) return answer(refusal("X raporu alınamadı: " + failure->message));
      k.log(LogLevel::Info, "X raporu alındı (" + who + ")");
      answer(Said{"X raporu yazarkasadan alındı."});
    });
  });
  staffOnly<Empty, Outcome<ZTaken>>("kiosk.zReport", "reports", [this](KioskRuntime& k, const Empty&, const Answer<Outcome<ZTaken>>& answer) {
    const std::string who = gate_->who();
    // Not while a payment of the day has no known outcome: the day it closes would be wrong.
    k.staff().report(k.session().businessDateNow(), [&k, answer, who](std::optional<fiscal::SourcedReport> today) {
      if (!today) return answer(refusal("Rapor okunamadı."));
      // The check uses a report fetched just now, so a sale made since the screen last loaded the
      // report is counted.
      if (auto refused = runtime::zRefusal(today->report, k.session().paymentInFlight())) return answer(refusal(*refused));
      k.staff().zReport([&k, answer, who](domain::DeviceResult<fiscal::ZOutcome> result) {
        if (const auto* failure = std::get_if<domain::DeviceFailure>(&result)) return answer(refusal("Z raporu alınamadı: " + failure->message));
        const auto& z = std::get<fiscal::ZOutcome>(result);
        k.log(LogLevel::Info, "Gün sonu (Z " + z.zNo + ") alındı · " + who);
        // When the hub did not store the Z, the message says it was kept on the kiosk instead of
        // describing the print.
        answer(ZTaken{z.zNo, std::string(fiscal::zStatusName(z.comparison.status)), z.comparison.ours, z.comparison.device, z.comparison.differenceMinor,
                      z.zReportId.has_value(), z.printed,
                      z.zReportId ? reportPrintText(z.printed) : "Hub'a ulaşılamadı; Z kioskta saklandı, bağlantı gelince gönderilecek."});
      });
    });
  });
}

void KioskMethods::addAreaMethods() {
  staffOnly<RefundRequest, Outcome<Refunded>>("kiosk.refund", "refund", [this](KioskRuntime& k, const RefundRequest& asked, const Answer<Outcome<Refunded>>& answer) {
    sync::RefundAsked refund;
    refund.refundedPaymentId = asked.refundedPaymentId;
    refund.lineIds = asked.lineIds;
    // staffOnly has already refused a call without a person, so dereferencing is sound here. Only
    // a STAFF person is recorded as approver; a TECH refund leaves approvedBy unset.
    const auto& person = *gate_->person();
    if (person.kind == staff::KioskPersonKind::STAFF) refund.approvedBy = person.member->userId;
    refund.inCash = asked.inCash.value_or(false);
    const auto date = asked.businessDate.value_or(k.session().businessDateNow());
    // Only the checks of one business date are searched, so a sale from another day needs
    // businessDate in the request.
    k.checksOf(date, [&k, answer, refund, id = asked.checkId, who = gate_->who()](std::vector<domain::Check> checks) {
      const auto found = std::find_if(checks.begin(), checks.end(), [&](const domain::Check& c) { return c.id == id; });
      if (found == checks.end()) return answer(refusal("Satış bulunamadı."));
      k.session().refund(*found, refund, [&k, answer, who, number = found->displayNumber](domain::RefundOutcome outcome) {
        if (!outcome.ok) return answer(refusal(outcome.message));
        // After a successful refund the link is kicked when the runtime has one.
        if (auto* link = k.link()) link->kick();
        k.log(LogLevel::Info, "No " + std::to_string(number) + ": " + formatMoney(outcome.amountMinor) + " iade edildi (" +
                                  std::string(enumName(outcome.paymentType)) + ")" + (outcome.receiptNo.empty() ? "" : " · iade belgesi " + outcome.receiptNo) +
                                  ". İadeyi yapan: " + who + ".");
        answer(Refunded{outcome.paymentId, outcome.amountMinor, outcome.paymentType, outcome.receiptNo});
      });
    });
  });
  staffOnly<Empty, Outcome<ConfigData>>("kiosk.config", "settings", [](KioskRuntime& k, const Empty&, const Answer<Outcome<ConfigData>>& answer) {
    answer(ConfigData{k.config().forScreen()});
  });
  staffOnly<ConfigData, Outcome<ConfigData>>("kiosk.saveConfig", "settings", [](KioskRuntime& k, const ConfigData& edit, const Answer<Outcome<ConfigData>>& answer) {
    // The config is saved, then read back in screen form so the answer shows what was stored.
    k.config().setFromScreen(edit.config);
    answer(ConfigData{k.config().forScreen()});
  });
}

} // namespace

void addKioskMethods(ScreenApi& api, runtime::Boot& boot) {
  // Kept alive by the methods it adds.
  std::make_shared<KioskMethods>(api, boot)->add();
}

} // namespace kuvel::api
