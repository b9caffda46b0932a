// The typed hub route calls against the development hub over loopback: each area's main path and
// the hub's refusals, as a device's screens meet them.
#include "base/base64.h"
#include "base/ids.h"
#include "support/devhub_fixture.h"
#include "sync/hub_api_customers.h"
#include "sync/hub_api_delivery.h"
#include "sync/hub_api_floor.h"
#include "sync/hub_api_printing.h"
#include "sync/hub_api_shift.h"
#include "sync/hub_api_store.h"
#include "sync/hub_requester.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;

namespace {

// A paired device whose route calls go through its signed requester to the hub's address.
struct Client {
  // The hub is held by reference, so it must outlive the client; hub.client, hub.base and hub.io
  // are all reached through it.
  Hub& hub;
  Device device;
  // Declared before the requester because members are built in declaration order and the requester
  // is built from hub, wall and device.
  SystemClock wall; // the hub checks signature times against its own clock
  // Each request is signed with a signer made from the paired device's PKCS#8 private key and
  // carries the device id.
  HubRequester requester{hub.client, wall, device.id, *Ed25519Signer::fromPkcs8(device.keys.privatePkcs8)};
  // The caller forwards each method, path, body and completion to the requester, with the hub's
  // base address as the target. The lambda captures this, so a Client must stay where it was built
  // and must not be copied or moved.
  HubCaller caller{[this](const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done) {
    requester.request(hub.base, method, path, body, std::move(done));
  }};

  // device(h, type) pairs a fresh device of the given type, such as "POS" or "KIOSK", with this
  // hub.
  Client(Hub& h, const std::string& type) : hub(h), device(h, type) {}

  // Starts the call with a completion that stores its result, then runs the hub's io loop until a
  // result is stored. If the loop stops first, the outcome is NoHubAnswer, the same as an
  // unreachable hub.
  template <class T, class Call> HubResult<T> run(Call call) {
    std::optional<HubResult<T>> result;
    // Capturing result by reference is sound because run does not return until the completion has
    // fired or the loop has stopped.
    call([&](HubResult<T> r) { result = std::move(r); });
    test::runUntil(hub.io, [&] { return result.has_value(); });
    return result ? std::move(*result) : HubResult<T>{NoHubAnswer{}};
  }
};

// A refused result becomes "status message", such as "503 refused on purpose". A success and a
// missing answer both become "not refused", so this only tells refusals apart.
template <class T> std::string refusalText(const HubResult<T>& result) {
  return result.refusal() ? std::to_string(result.refusal()->status) + " " + result.refusal()->message : "not refused";
}

} // namespace

// The main path of the store routes: staff, call reporting and its cursor, fiscal status, kitchen
// context, checks and logs.
TEST(HubApi, StoreRoutesAnswerTheirValues) {
  Hub hub;
  Client pos(hub, "POS");
  StoreApi store(pos.caller);

  const auto roster = pos.run<StaffRoster>([&](auto done) { store.staff(done); });
  ASSERT_TRUE(roster.ok());
  EXPECT_FALSE(roster.value()->staff.empty());
  // The roster carries a policy besides the staff list.
  EXPECT_TRUE(roster.value()->policy.has_value());

  // The second call has no line, so reporting must accept a missing line.
  const std::vector<CallToReport> calls{{"05321112233", "1", "2026-03-01T10:00:00Z"}, {"+902161234567", std::nullopt, "2026-03-01T10:00:05Z"}};
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { store.reportCalls("cid", calls, done); }).ok()));
  // A cursor of 0 returns every reported call, in the order they were reported.
  const auto reported = pos.run<std::vector<ReportedCall>>([&](auto done) { store.callsAfter(0, done); });
  ASSERT_TRUE(reported.ok()) << refusalText(reported);
  ASSERT_EQ(reported.value()->size(), 2u);
  EXPECT_EQ(reported.value()->at(1).phone, "+902161234567");
  EXPECT_EQ(reported.value()->at(0).line, "1");
  // Passing the last call's seq as the cursor must return nothing, so the cursor excludes the seq
  // it is given.
  const auto later = pos.run<std::vector<ReportedCall>>([&](auto done) { store.callsAfter(reported.value()->at(1).seq, done); });
  EXPECT_TRUE(later.ok() && later.value()->empty()) << "only calls after the cursor";

  // The fields are positional. The eighth is left null, and the last is the reporting app's
  // version text.
  FiscalStatusReport report{"PAVO_REST", "PAV86P014143", "Pavo N86", "1.2", json::object{{"host", "192.168.1.60"}, {"port", 4567}},
                            json::object{{"receiptWidth", "58mm"}}, json::object{{"connected", true}, {"paired", true}}, nullptr, "0.1.0"};
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { store.reportFiscalStatus(report, done); }).ok()));

  const auto context = pos.run<json::object>([&](auto done) { store.kitchenContext(done); });
  ASSERT_TRUE(context.ok());
  EXPECT_TRUE(context.value()->contains("stations") && context.value()->contains("printerOnly"));
  // With no day given, this reads checks over the whole store scope.
  EXPECT_TRUE((pos.run<json::array>([&](auto done) { store.checks(std::nullopt, ReportScope::STORE, done); }).ok()));
  // The boolean argument is true here and false in the refusal test, and the hub accepts both.
  EXPECT_TRUE((pos.run<json::array>([&](auto done) { store.logs(ReportScope::DEVICE, true, done); }).ok()));
}

// Shows how a refusal reaches the caller (status, message and error code) and how an unreachable
// hub reaches it.
TEST(HubApi, ARefusedRouteCarriesTheHubsMessageAndAnUnreachableHubIsNoAnswer) {
  Hub hub;
  Client pos(hub, "POS");
  StoreApi store(pos.caller);
  // With refuseStatus set, the development hub refuses every route with this status, the message
  // "refused on purpose" and the error "REFUSED".
  hub.server.faults().refuseStatus = 503;
  const auto refused = pos.run<StaffRoster>([&](auto done) { store.staff(done); });
  EXPECT_EQ(refusalText(refused), "503 refused on purpose");
  EXPECT_EQ(refused.refusal()->error, "REFUSED");

  // The fault is cleared before closing, so the no-answer case comes only from the server being
  // gone.
  hub.server.faults().refuseStatus = 0;
  hub.server.close();
  // A closed server yields a result that is not answered at all, rather than a refusal.
  EXPECT_FALSE((pos.run<json::array>([&](auto done) { store.logs(ReportScope::STORE, false, done); }).answered()));
}

// A kiosk reads its own look and settings, may change only the settings it is allowed to change,
// and may upload only real JPEG or PNG pictures.
TEST(HubApi, KioskOwnSettingsAndPictures) {
  Hub hub;
  Client kiosk(hub, "KIOSK");
  StoreApi store(kiosk.caller);
  const auto own = kiosk.run<json::object>([&](auto done) { store.kioskOwn(done); });
  ASSERT_TRUE(own.ok()) << refusalText(own);
  EXPECT_TRUE(own.value()->contains("storeLook") && own.value()->contains("settings"));

  // A settings key that kiosks may not change is refused with 400, and the message names the key.
  const auto unknownKey = kiosk.run<Accepted>([&](auto done) { store.saveKioskOwn({{"settings", json::object{{"payment.acquirers", nullptr}}}}, done); });
  EXPECT_EQ(refusalText(unknownKey), "400 Bu ayar kioskta değiştirilemez: payment.acquirers");

  // Eight PNG signature bytes followed by 64 zero bytes, built with an explicit length because the
  // literal contains a zero byte.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
  const auto uploaded = kiosk.run<std::string>([&](auto done) {
    // The picture is sent base64-encoded together with its declared content type.
    store.uploadKioskPicture("image/png", base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())), done);
  });
  ASSERT_TRUE(uploaded.ok()) << refusalText(uploaded);
  // A successful upload answers with non-empty text.
  EXPECT_FALSE(uploaded.value()->empty());
  // The text is valid base64 but not picture bytes, and it is refused although it is declared
  // "image/png", so the hub checks the content itself.
  const auto notAPicture = kiosk.run<std::string>([&](auto done) { store.uploadKioskPicture("image/png", "aGVsbG8gd29ybGQ=", done); });
  EXPECT_EQ(refusalText(notAPicture), "400 Yalnız JPEG ya da PNG görsel yüklenebilir.");
}

// Covers printing setup: printers, station printers, stations, routing a kitchen group, the
// charset test and receipt templates.
TEST(HubApi, PrintingSetupStationsRoutesAndTemplates) {
  Hub hub;
  Client pos(hub, "POS");
  PrintingApi printing(pos.caller);
  const auto setup = pos.run<json::object>([&](auto done) { printing.setup(done); });
  ASSERT_TRUE(setup.ok()) << refusalText(setup);
  // Ids are taken from the hub's seeded setup, so the later calls point at stations and routes
  // that exist.
  ASSERT_FALSE(setup.value()->at("stations").as_array().empty());
  // The JSON accessors throw if the first station or route is missing or its id is not a string.
  const std::string stationId(setup.value()->at("stations").at(0).at("id").as_string());
  const std::string routeId(setup.value()->at("routes").at(0).at("id").as_string());

  // A null id asks the hub to create a new printer rather than update one.
  const json::object printer{{"id", nullptr}, {"name", "Bar yazıcısı"}, {"peripheralType", "RECEIPT_PRINTER"}, {"host", "192.168.1.52"}, {"port", 9100}, {"paperWidthMm", 80}};
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.savePrinter(printer, done); }).ok()));
  // Only the host differs from the accepted printer, so the 400 that follows comes from host
  // validation alone.
  auto badHost = printer;
  badHost["host"] = "yazıcı";
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { printing.savePrinter(badHost, done); })), "400 Yazıcının IP adresini yazın (ör. 192.168.1.50).");

  // The station gets the hub's seeded demo kitchen and receipt printers. An unknown printer id in
  // the next call is refused with 400.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.setStationPrinters({stationId, "demo-printer-kitchen", "demo-printer-receipt"}, done); }).ok()));
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { printing.setStationPrinters({stationId, "no-such-printer", std::nullopt}, done); })),
            "400 Seçilen yazıcı bulunamadı.");

  // A null id creates a new station, routed to the seeded route.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.saveStation({std::nullopt, "Tatlı", "PREP", {routeId}, "SCREEN", false}, done); }).ok()));
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.routeKitchenGroup(routeId, "NONE", done); }).ok()));
  // An unknown kitchen group is refused with 404, not 400.
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { printing.routeKitchenGroup("no-such-group", std::nullopt, done); })), "404 Mutfak grubu bulunamadı.");
  // Removal is not repeatable: the second removal of the same station is refused with 404.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.removeStation(stationId, done); }).ok()));
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { printing.removeStation(stationId, done); })), "404 İstasyon bulunamadı.");

  // On the development hub the charset test succeeds for the given host, port and paper width.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.charsetTest("192.168.1.50", 9100, 80, done); }).ok()));
  const auto templates = pos.run<json::array>([&](auto done) { printing.templates(done); });
  EXPECT_TRUE(templates.ok()) << refusalText(templates);
  // Saving a template with no body is accepted.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.saveTemplate("ORDER_SLIP", std::nullopt, done); }).ok()));
  // An unclosed section makes the template unparsable, so it is refused with the error code
  // BAD_TEMPLATE.
  const auto broken = pos.run<Accepted>([&](auto done) { printing.saveTemplate("ORDER_SLIP", "{{#items}}", done); });
  // The refusal is asserted present before its error field is read.
  ASSERT_NE(broken.refusal(), nullptr);
  EXPECT_EQ(broken.refusal()->error, "BAD_TEMPLATE");
}

// A print job for a check the hub has not yet received is refused with 404 and a retry message. A
// raw job for an unknown printer gets its own error code.
TEST(HubApi, PrintJobsTellAMissingCheckFromAMissingPrinter) {
  Hub hub;
  Client pos(hub, "POS");
  PrintingApi printing(pos.caller);
  const auto missing = pos.run<Accepted>([&](auto done) { printing.print(OrderSlipPrint{"check-unknown"}, done); });
  EXPECT_EQ(refusalText(missing), "404 Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin.");
  // Raw job ids are the device id plus a counter, and ":1" and ":2" keep the two jobs distinct.
  const RawPrint job{pos.device.id + ":1", "G1RFU1QKCg==", "Test", "no-such-printer"};
  const auto noPrinter = pos.run<Accepted>([&](auto done) { printing.printRaw(job, done); });
  ASSERT_NE(noPrinter.refusal(), nullptr);
  EXPECT_EQ(noPrinter.refusal()->error, "NO_PRINTER");
  const RawPrint shared{pos.device.id + ":2", "G1RFU1QKCg==", "Test", "demo-printer-receipt"};
  // The same raw bytes are accepted when sent to the seeded receipt printer.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { printing.printRaw(shared, done); }).ok()));
}

// A shift's life cycle: no shift at first, opening with a float, one movement, the current shift,
// then closing with a counted breakdown.
TEST(HubApi, AShiftOpensTakesMovementsAndCloses) {
  Hub hub;
  Client pos(hub, "POS");
  ShiftApi shifts(pos.caller);
  auto current = pos.run<std::optional<Shift>>([&](auto done) { shifts.current(done); });
  ASSERT_TRUE(current.ok());
  EXPECT_FALSE(current.value()->has_value());
  // A movement while no shift is open is refused with 409. Only the status prefix is compared, not
  // the message.
  EXPECT_EQ(refusalText(pos.run<Shift>([&](auto done) { shifts.movement({"PAY_IN", 1000, "Bozuk para"}, done); })).substr(0, 4), "409 ");

  // Amounts are in minor units, so the opening float is 50'000.
  const auto opened = pos.run<Shift>([&](auto done) { shifts.open("u-1", 50'000, "2026-03-01", done); });
  ASSERT_TRUE(opened.ok()) << refusalText(opened);
  EXPECT_EQ(opened.value()->openingFloatMinor, 50'000);
  EXPECT_FALSE(opened.value()->closedAt);
  // The movement answer is the whole shift, with its movements list.
  const auto moved = pos.run<Shift>([&](auto done) { shifts.movement({"PAY_OUT", 12'500, "Tedarikçi ödemesi", "u-1"}, done); });
  ASSERT_TRUE(moved.ok()) << refusalText(moved);
  ASSERT_EQ(moved.value()->movements.size(), 1u);
  EXPECT_EQ(moved.value()->movements[0].amountMinor, 12'500);
  // Once a shift is open, current returns that same shift.
  current = pos.run<std::optional<Shift>>([&](auto done) { shifts.current(done); });
  ASSERT_TRUE(current.ok() && current.value()->has_value());
  EXPECT_EQ((*current.value())->id, opened.value()->id);

  // The count maps denomination text to a quantity: 20000 × 1 + 5000 × 3 = 35'000, which the hub
  // reports as countedMinor.
  const auto closed = pos.run<Shift>([&](auto done) { shifts.close("u-1", {{"20000", 1}, {"5000", 3}}, done); });
  ASSERT_TRUE(closed.ok()) << refusalText(closed);
  EXPECT_TRUE(closed.value()->closedAt);
  EXPECT_EQ(closed.value()->countedMinor, 35'000);
  EXPECT_EQ(closed.value()->breakdown.at("5000"), 3);
}

// Customers are saved and found by phone and by name, then come vouchers, the account lookups, an
// idempotent collection, a payment, the account moves and a reversal that cannot be repeated.
TEST(HubApi, CustomersVouchersAndAccounts) {
  Hub hub;
  Client pos(hub, "POS");
  CustomersApi customers(pos.caller);
  // A fresh id keeps this customer from clashing with the seeded ones, so the phone lookup finds
  // exactly one.
  const std::string customerId = newId();
  const json::object customer{{"id", customerId}, {"fullName", "Elif Yıldız"}, {"phone", "05327654321"}, {"email", nullptr}, {"notes", nullptr},
                              {"addresses", json::array{}}, {"billing", nullptr}, {"marketingConsent", false}};
  const auto saved = pos.run<json::object>([&](auto done) { customers.save(customer, done); });
  ASSERT_TRUE(saved.ok()) << refusalText(saved);
  EXPECT_EQ(saved.value()->at("id"), customerId.c_str());
  const auto found = pos.run<json::array>([&](auto done) { customers.byPhone("05327654321", done); });
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found.value()->size(), 1u);
  EXPECT_EQ(found.value()->at(0).at("id"), customerId.c_str());
  EXPECT_TRUE((pos.run<json::array>([&](auto done) { customers.search("Elif", done); }).ok()));

  // This voucher code exists in the hub's seed data. An unknown code is refused with 404.
  EXPECT_TRUE((pos.run<json::object>([&](auto done) { customers.voucher("HC-2026-YZDE-10", done); }).ok()));
  EXPECT_EQ(refusalText(pos.run<json::object>([&](auto done) { customers.voucher("HC-0000-NONE-00", done); })), "404 Çek bulunamadı");

  // The id of a seeded account, which is also the single match of the name search below.
  const std::string accountId = "0192f5a0-de30-7000-8000-000000000a01";
  const auto accounts = pos.run<json::array>([&](auto done) { customers.accounts("Şahin", done); });
  ASSERT_TRUE(accounts.ok());
  EXPECT_EQ(accounts.value()->size(), 1u);
  EXPECT_TRUE((pos.run<json::object>([&](auto done) { customers.account(accountId, done); }).ok()));
  // A freshly made id matches no account, so the lookup is refused with 404.
  EXPECT_EQ(refusalText(pos.run<json::object>([&](auto done) { customers.account(newId(), done); })), "404 Cari bulunamadı");

  const std::string collectionId = newId();
  // A collection of 28'450 in cash. The expected balance afterwards is 100'000, and a document
  // number is issued.
  const auto collected = pos.run<AccountCollected>([&](auto done) { customers.collect({collectionId, accountId, 28'450, "CASH"}, done); });
  ASSERT_TRUE(collected.ok()) << refusalText(collected);
  EXPECT_EQ(collected.value()->balanceMinor, 100'000);
  EXPECT_FALSE(collected.value()->documentNo.empty());
  // Collecting again with the same collection id but a different amount and method returns the
  // first collection unchanged. The collection id is the key that makes the call safe to repeat.
  const auto again = pos.run<AccountCollected>([&](auto done) { customers.collect({collectionId, accountId, 1'000, "CARD"}, done); });
  ASSERT_TRUE(again.ok()) << refusalText(again);
  EXPECT_EQ(again.value()->documentNo, collected.value()->documentNo) << "the same id again answers the first collection";
  EXPECT_EQ(again.value()->balanceMinor, 100'000) << "and changes nothing";
  EXPECT_TRUE((pos.run<json::object>([&](auto done) { customers.pay({newId(), accountId, 5'000}, done); }).ok()));
  EXPECT_TRUE((pos.run<json::array>([&](auto done) { customers.moves(done); }).ok()));

  // Reversing answers a number. Reversing the same document again is refused with 409.
  const auto reversed = pos.run<std::int64_t>([&](auto done) { customers.reverse(collectionId, "Yanlış cari", "Ayşe", done); });
  ASSERT_TRUE(reversed.ok()) << refusalText(reversed);
  EXPECT_EQ(refusalText(pos.run<std::int64_t>([&](auto done) { customers.reverse(collectionId, "Yanlış cari", "Ayşe", done); })), "409 Bu belge zaten geri alınmış");
}

// Covers the floor plan (areas, adding tables in a batch, unique table names within an area) and
// the assignment of fiscal departments.
TEST(HubApi, FloorPlanAndFiscalDepartments) {
  Hub hub;
  Client pos(hub, "POS");
  FloorApi floor(pos.caller);
  // A null id creates the area, and the hub assigns its id, so the area is found again by name.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { floor.saveArea({std::nullopt, "Teras", 5, true}, done); }).ok()));
  auto plan = pos.run<FloorPlan>([&](auto done) { floor.floor(done); });
  ASSERT_TRUE(plan.ok()) << refusalText(plan);
  const auto terrace = std::find_if(plan.value()->areas.begin(), plan.value()->areas.end(), [](const FloorArea& a) { return a.name == "Teras"; });
  ASSERT_NE(terrace, plan.value()->areas.end());
  // The area's id is optional in the type. An area read back from the hub has it set.
  const std::string terraceId = *terrace->id;
  // Starting at 1 with a count of 3 and 2 seats adds T1, T2 and T3. The next batch, starting at 3,
  // would add T3 again and is refused with 409.
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { floor.addTables({terraceId, "T", 1, 3, 2}, done); }).ok()));
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { floor.addTables({terraceId, "T", 3, 1, 2}, done); })), "409 Bu bölümde T3 adlı masa zaten var");
  plan = pos.run<FloorPlan>([&](auto done) { floor.floor(done); });
  // The plan lists the tables of every area, so only those on this terrace are kept.
  std::vector<FloorTable> onTerrace;
  for (const auto& table : plan.value()->tables)
    if (table.areaId == terraceId) onTerrace.push_back(table);
  ASSERT_EQ(onTerrace.size(), 3u);
  EXPECT_EQ(onTerrace[0].seats, 2);
  // Giving a table a name another table in the area already has is refused with 409. A name that
  // is not taken saves.
  auto renamed = onTerrace[0];
  renamed.name = "T2";
  EXPECT_EQ(refusalText(pos.run<Accepted>([&](auto done) { floor.saveTable(renamed, done); })), "409 Bu bölümde T2 adlı masa zaten var");
  renamed.name = "Köşe";
  EXPECT_TRUE((pos.run<Accepted>([&](auto done) { floor.saveTable(renamed, done); }).ok()));

  const auto departments = pos.run<FiscalDepartments>([&](auto done) { floor.departments(done); });
  ASSERT_TRUE(departments.ok()) << refusalText(departments);
  ASSERT_FALSE(departments.value()->classes.empty());
  // The first tax class the hub offers is assigned department 7. The answer is the saved list,
  // which must contain that pair.
  const auto code = departments.value()->classes[0].taxCategoryCode;
  const auto savedList = pos.run<FiscalDepartments>([&](auto done) { floor.saveDepartments({{code, 7}}, done); });
  ASSERT_TRUE(savedList.ok()) << refusalText(savedList);
  EXPECT_NE(std::find(savedList.value()->departments.begin(), savedList.value()->departments.end(), DepartmentAssignment{code, 7}), savedList.value()->departments.end());
  // An unknown tax class is refused. Only the presence of the refusal is checked.
  EXPECT_TRUE((pos.run<FiscalDepartments>([&](auto done) { floor.saveDepartments({{"NO-SUCH-CLASS", 3}}, done); }).refusal()));
}

// Delivery platforms are listed and controlled. A platform order is then accepted, and declining
// it afterwards is refused.
TEST(HubApi, DeliveryPlatformsAreControlledAndTheirOrdersDecided) {
  Hub hub;
  Client pos(hub, "POS");
  DeliveryApi delivery(pos.caller);

  const auto platforms = pos.run<json::array>([&](auto done) { delivery.platforms(done); });
  ASSERT_TRUE(platforms.ok()) << refusalText(platforms);
  ASSERT_FALSE(platforms.value()->empty());
  // Turns on busy mode for the mock platform with 15 extra minutes. The answer is the platform
  // list after the action.
  const auto busy = pos.run<json::array>([&](auto done) { delivery.control({"BUSY_ON", "MOCK", 15, std::nullopt, {}, {}, {}}, done); });
  ASSERT_TRUE(busy.ok()) << refusalText(busy);
  // Serialized JSON is compared so that any change in the platform list counts.
  EXPECT_NE(json::serialize(*busy.value()), json::serialize(*platforms.value())) << "the answer is the platforms after the action";
  EXPECT_NE(pos.run<json::array>([&](auto done) { delivery.control({"BUSY_ON", "MOCK", 2, std::nullopt, {}, {}, {}}, done); }).refusal(), nullptr)
      << "busy for fewer than 5 extra minutes is refused";

  // Creates a platform order through a development-only route with a direct signed call. The JSON
  // accessors throw if the answer has no checkId.
  const std::string checkId(pos.device.signedCall("POST", "/v1/dev/platform-orders", "{}").at("checkId").as_string());
  const auto accepted = pos.run<Accepted>([&](auto done) { delivery.decide(checkId, {true, 20, std::nullopt}, done); });
  EXPECT_TRUE(accepted.ok()) << refusalText(accepted);
  // A decline after acceptance is refused with 409.
  const auto reversed = pos.run<Accepted>([&](auto done) { delivery.decide(checkId, {false, std::nullopt, "TOO_BUSY"}, done); });
  ASSERT_NE(reversed.refusal(), nullptr) << "an accepted order cannot be declined afterwards";
  EXPECT_EQ(reversed.refusal()->status, 409);
}

// Every call once through a hub that refuses everything and once through none: each answers the
// hub's refusal with its message, then no answer.
TEST(HubApi, EveryCallCarriesTheHubsRefusalAndNoAnswerWhenTheHubIsGone) {
  // Every typed route is run twice: once while the hub refuses everything, then with the hub
  // closed.
  Hub hub;
  Client pos(hub, "POS");
  StoreApi store(pos.caller);
  PrintingApi printing(pos.caller);
  ShiftApi shifts(pos.caller);
  CustomersApi customers(pos.caller);
  DeliveryApi delivery(pos.caller);
  FloorApi floor(pos.caller);
  // One fresh id serves every call that takes an id. The hub knows none of them, but every call is
  // refused before it gets that far.
  const std::string id = newId();

  // A call's outcome as text: "503 {message}", "no answer", or "answered" for anything else.
  using Outcome = std::function<std::string()>;
  // Wraps each typed call as a deferred outcome, so the list can be built first and run under each
  // fault. The thunk holds pos by reference and the call by value.
  auto outcome = [&]<class T>(std::function<void(HubDone<T>)> call) -> Outcome {
    return [&pos, call] {
      const auto result = pos.run<T>(call);
      // A refusal gives its "status message" text. Otherwise only whether any answer came back is
      // reported.
      if (result.refusal()) return refusalText(result);
      return std::string(result.answered() ? "answered" : "no answer");
    };
  };
  // Nothing in this list runs while it is built. Each entry runs only when it is called in the
  // loops below.
  const std::vector<std::pair<const char*, Outcome>> calls{
      {"staff", outcome(std::function<void(HubDone<StaffRoster>)>([&](auto done) { store.staff(done); }))},
      {"reportCalls", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { store.reportCalls("cid", {{"05321112233", std::nullopt, "2026-03-01T10:00:00Z"}}, done); }))},
      {"callsAfter", outcome(std::function<void(HubDone<std::vector<ReportedCall>>)>([&](auto done) { store.callsAfter(0, done); }))},
      {"reportFiscalStatus", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) {
         // The mode "NONE" with every optional field empty is a complete fiscal status report.
         store.reportFiscalStatus({"NONE", std::nullopt, std::nullopt, std::nullopt, nullptr, nullptr, nullptr, nullptr, "0.1.0"}, done);
       }))},
      {"kitchenContext", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { store.kitchenContext(done); }))},
      {"checks", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { store.checks("2026-12-13", ReportScope::DEVICE, done); }))},
      {"kioskOwn", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { store.kioskOwn(done); }))},
      {"saveKioskOwn", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { store.saveKioskOwn({{"settings", json::object{}}}, done); }))},
      {"uploadKioskPicture", outcome(std::function<void(HubDone<std::string>)>([&](auto done) { store.uploadKioskPicture("image/png", "iVBORw0KGgo=", done); }))},
      {"logs", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { store.logs(ReportScope::STORE, false, done); }))},
      {"print", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.print(OrderSlipPrint{id, std::nullopt, std::nullopt}, done); }))},
      {"printRaw", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.printRaw({"pos:1", "G0A=", "Belge", std::nullopt}, done); }))},
      {"setup", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { printing.setup(done); }))},
      {"savePrinter", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.savePrinter({{"host", "192.168.1.50"}, {"name", "Mutfak"}}, done); }))},
      {"setStationPrinters", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.setStationPrinters({"st-1", std::nullopt, std::nullopt}, done); }))},
      {"saveStation", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.saveStation({std::nullopt, "Izgara", "PREP", {}, std::nullopt, std::nullopt}, done); }))},
      {"removeStation", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.removeStation("st-1", done); }))},
      {"routeKitchenGroup", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.routeKitchenGroup("MUTFAK", std::nullopt, done); }))},
      {"charsetTest", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.charsetTest("192.168.1.50", 9100, 80, done); }))},
      {"templates", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { printing.templates(done); }))},
      {"saveTemplate", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { printing.saveTemplate("ORDER_SLIP", std::nullopt, done); }))},
      {"currentShift", outcome(std::function<void(HubDone<std::optional<Shift>>)>([&](auto done) { shifts.current(done); }))},
      {"openShift", outcome(std::function<void(HubDone<Shift>)>([&](auto done) { shifts.open(std::nullopt, 50'000, "2026-12-13", done); }))},
      {"shiftMovement", outcome(std::function<void(HubDone<Shift>)>([&](auto done) { shifts.movement({"PAY_IN", 1'000, "Bozuk para", std::nullopt}, done); }))},
      {"closeShift", outcome(std::function<void(HubDone<Shift>)>([&](auto done) { shifts.close(std::nullopt, {}, done); }))},
      {"customersByPhone", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { customers.byPhone("05321112233", done); }))},
      {"customersSearch", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { customers.search("Elif", done); }))},
      {"saveCustomer", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { customers.save({{"id", id}, {"fullName", "Elif Kaya"}, {"phone", "05321112233"}}, done); }))},
      {"voucher", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { customers.voucher("HC-2026-YZDE-10", done); }))},
      {"accounts", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { customers.accounts("Şahin", done); }))},
      {"account", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { customers.account(id, done); }))},
      {"collect", outcome(std::function<void(HubDone<AccountCollected>)>([&](auto done) { customers.collect({newId(), id, 1'000, "CASH", {}, {}}, done); }))},
      {"pay", outcome(std::function<void(HubDone<json::object>)>([&](auto done) { customers.pay({newId(), id, 1'000, {}}, done); }))},
      {"moves", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { customers.moves(done); }))},
      {"reverse", outcome(std::function<void(HubDone<std::int64_t>)>([&](auto done) { customers.reverse(id, "Yanlış cari", std::nullopt, done); }))},
      {"platforms", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { delivery.platforms(done); }))},
      {"control", outcome(std::function<void(HubDone<json::array>)>([&](auto done) { delivery.control({"OPEN", "MOCK", {}, {}, {}, {}, {}}, done); }))},
      {"decide", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { delivery.decide(id, {true, 20, std::nullopt}, done); }))},
      {"floor", outcome(std::function<void(HubDone<FloorPlan>)>([&](auto done) { floor.floor(done); }))},
      {"saveArea", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { floor.saveArea({std::nullopt, "Teras", 3, true}, done); }))},
      {"addTables", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { floor.addTables({id, "T", 1, 2, 4}, done); }))},
      {"saveTable", outcome(std::function<void(HubDone<Accepted>)>([&](auto done) { floor.saveTable({id, id, "T1", 4, 0, true}, done); }))},
      {"departments", outcome(std::function<void(HubDone<FiscalDepartments>)>([&](auto done) { floor.departments(done); }))},
      {"saveDepartments", outcome(std::function<void(HubDone<FiscalDepartments>)>([&](auto done) { floor.saveDepartments({{"FOOD_SERVICE", 1}}, done); }))},
  };

  // The refusal pass must come first, while the server is still up. Streaming the name shows which
  // call failed.
  hub.server.faults().refuseStatus = 503;
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "503 refused on purpose") << name;
  // After the server closes, every call must end as "no answer", never as a refusal or a success.
  hub.server.close();
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "no answer") << name;
}
