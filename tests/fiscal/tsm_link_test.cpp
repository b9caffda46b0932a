/*
 * Tests TsmLink: naming checks, posting an open check to the hub as an order, and collecting a
 * paid order back into its check. It also covers resolveTsmMode, TsmSetup and linkSummary. The
 * fixture builds the link from a TsmCounter's parts and a FakeHub's sender in CONFIRM mode. Each
 * test opens checks on the counter, scripts hub.answer, then reads both hub.requests and the
 * counter's checks. Link calls report through a TsmDone callback, which run() captures.
 */
#include "day_hub_fake.h"
#include "tsm_counter.h"

#include "fiscal/tsm_setup.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using kuvel::test::FakeHub;
using kuvel::test::terminalResult;

namespace {

struct TsmLinkTest : ::testing::Test {
  test::TsmCounter counter;
  FakeHub hub;
  // Members are initialised in declaration order, so counter and hub already exist when linkParts
  // takes the hub's sender.
  TsmLink link{counter.linkParts(hub.send(), TsmMode::CONFIRM)};

  // Stores whatever the callback hands over. The EXPECT_TRUE fails the test when call returns
  // without answering. In that case a default TsmAnswer is returned, so later checks fail instead
  // of value() throwing.
  TsmAnswer run(const std::function<void(TsmDone)>& call) {
    std::optional<TsmAnswer> answer;
    call([&](TsmAnswer a) { answer = std::move(a); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(TsmAnswer{});
  }
};

// A resolvable tableId gives the table's name. A pickupName is joined with the display number
// (142). A tableId the link cannot resolve falls back to the plain number form with display number
// 9.
TEST_F(TsmLinkTest, ChecksAreNamedByTablePickUpNameOrNumber) {
  counter.open("c1", 7, 1000, R"(,"tableId":"t-bahce-4")");
  counter.open("c2", 142, 1000, R"(,"pickupName":"Ayşe")");
  counter.open("c3", 9, 1000, R"(,"tableId":"t-removed")");
  EXPECT_EQ(link.nameOf(counter.checks.at("c1")), "Masa Bahçe 4");
  EXPECT_EQ(link.nameOf(counter.checks.at("c2")), "Ayşe #142");
  EXPECT_EQ(link.nameOf(counter.checks.at("c3")), "Sipariş #9");
}

TEST(TsmMode, FromTheCounterSettingElseTheStoreSetting) {
  struct Case {
    CounterFiscalSetting counter;
    boost::json::value store;
    TsmMode mode;
  };
  // The cases show the precedence. A "TSM" setting uses its own mode, so AUTO beats a store OFF.
  // Other kinds use tsmMode when set: AUTO over CONFIRM, OFF over AUTO. gmp3 has neither, so it
  // takes the store's CONFIRM. A null or unknown store value gives OFF.
  CounterFiscalSetting tsmAuto{"TSM"}, tsmConfirm{"TSM"}, gmp3{"GMP3"}, gmp3Auto{"GMP3"}, pavoOff{"PAVO_REST"};
  tsmAuto.mode = "AUTO";
  tsmConfirm.mode = "CONFIRM";
  gmp3Auto.tsmMode = "AUTO";
  pavoOff.tsmMode = "OFF";
  const Case cases[] = {{tsmAuto, "OFF", TsmMode::AUTO},     {tsmConfirm, "AUTO", TsmMode::CONFIRM}, {gmp3Auto, "CONFIRM", TsmMode::AUTO},
                        {pavoOff, "AUTO", TsmMode::OFF},     {gmp3, "CONFIRM", TsmMode::CONFIRM},   {CounterFiscalSetting{}, nullptr, TsmMode::OFF},
                        {CounterFiscalSetting{}, "SOMETIMES", TsmMode::OFF}};
  // Streaming the kind and store value into the failure names the failing row.
  for (const auto& c : cases) EXPECT_EQ(resolveTsmMode(c.counter, c.store), c.mode) << c.counter.kind << " " << c.store;
}

TEST_F(TsmLinkTest, SendPostsTheOrderAndRemembersTheCheck) {
  counter.open("c1", 7, 12050, R"(,"pickupName":"Ayşe")");
  // The hub's warnings array is what comes back in sent.data.
  hub.answer = [](const FakeHub::Request&) { return test::ok(boost::json::object{{"warnings", boost::json::array{"PAV2 kapalı"}}}); };
  const auto sent = run([&](TsmDone done) { link.send("c1", done); });
  EXPECT_TRUE(sent.ok);
  EXPECT_EQ(sent.data, (boost::json::array{"PAV2 kapalı"}));
  EXPECT_TRUE(link.isOnDevice("c1"));
  const auto& body = hub.requests.at(0).body;
  EXPECT_EQ(hub.requests.at(0).path, "/v1/tsm/orders");
  EXPECT_EQ(body.at("checkId"), "c1");
  EXPECT_EQ(body.at("order").at("name"), "Ayşe #7");
  // The check total of 12050 minor units is sent as 120.5, that is 12050 / 100.
  EXPECT_EQ(body.at("order").at("totalAmount"), 120.5);

  // Refused before anything is sent, and the hub's failures in its own words.
  counter.emit("c2", "CHECK_OPENED", boost::json::parse(R"({"businessDate":"2026-12-12","displayNumber":8,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3})").as_object());
  EXPECT_FALSE(run([&](TsmDone done) { link.send("c2", done); }).ok);
  // Still one request, so the refusal of c2 happened before anything reached the hub.
  EXPECT_EQ(hub.requests.size(), 1u);
  hub.answer = [](const FakeHub::Request&) { return HubAnswer{503, boost::json::object{}}; };
  // A non-success status is worded with its code.
  EXPECT_EQ(run([&](TsmDone done) { link.send("c1", done); }).message, "Hub HTTP 503");
  hub.answer = [](const FakeHub::Request&) { return std::nullopt; };
  // The fake's nullopt stands for an unreachable hub, which gets its own message rather than a
  // status.
  EXPECT_EQ(run([&](TsmDone done) { link.send("c1", done); }).message, "Hub'a ulaşılamadı.");
}

TEST_F(TsmLinkTest, CollectTellsWhyAnOrderIsNotPaidYet) {
  counter.open("c1", 7, 12050);
  struct Case {
    const char* answer;
    const char* message;
  };
  // Each row maps a hub answer to the message collect returns. A null order, OPEN, LOCKED and
  // ERROR each have fixed wording. A "problem" text on an OPEN order is passed through verbatim. A
  // CLOSED order with a null result is worded like ERROR.
  const Case cases[] = {
      {R"({"order":null})", "Bu adisyon yazarkasaya gönderilmemiş. Ödemeyi burada alın ya da önce Yazarkasaya gönder."},
      {R"({"order":{"status":"OPEN"}})", "Cihazda henüz ödenmedi. Ödeme cihazda alınınca yeniden basın."},
      {R"({"order":{"status":"OPEN"},"problem":"Cihaz kapalı"})", "Cihaz kapalı"},
      {R"({"order":{"status":"LOCKED"}})", "Cihazda ödeme alınıyor; bitince yeniden basın."},
      {R"({"order":{"status":"ERROR"}})", "Yazarkasadaki sipariş hatalı; cihazda kontrol edin."},
      {R"({"order":{"status":"CLOSED","result":null}})", "Yazarkasadaki sipariş hatalı; cihazda kontrol edin."},
  };
  for (const auto& c : cases) {
    // Capturing c by reference is fine here, since the answer is used within the same iteration.
    hub.answer = [&](const FakeHub::Request&) { return test::ok(boost::json::parse(c.answer)); };
    const auto answer = run([&](TsmDone done) { link.collect("c1", done); });
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message, c.message) << c.answer;
  }
  // None of the failing answers booked a payment.
  EXPECT_TRUE(counter.checks.at("c1").payments.empty());
}

TEST_F(TsmLinkTest, CollectBooksAPaidOrderAndAcknowledgesIt) {
  counter.open("c1", 7, 12050);
  counter.current = "c1";
  // Only the check lookup returns a closed order paid for 120.5. Every other path, the ack
  // included, gets an empty success.
  hub.answer = [](const FakeHub::Request& r) -> std::optional<HubAnswer> {
    if (r.path == "/v1/tsm/check") return test::ok(boost::json::object{{"order", {{"status", "CLOSED"}, {"result", terminalResult(120.5)}}}});
    return test::ok(boost::json::object{});
  };
  const auto answer = run([&](TsmDone done) { link.collect("c1", done); });
  EXPECT_TRUE(answer.ok) << answer.message;
  // The message joins the check's name with the receipt number carried in terminalResult.
  EXPECT_EQ(answer.message, "Sipariş #7 yazarkasada ödendi · fiş 0042");
  EXPECT_TRUE(answer.closed);
  const auto& check = counter.checks.at("c1");
  EXPECT_EQ(check.status, CheckStatus::PAID);
  ASSERT_EQ(check.payments.size(), 1u);
  EXPECT_EQ(check.payments[0].card->acquirer, "Akbank");
  EXPECT_EQ(check.receipts.at(0).receiptNo, "0042");
  // After booking, the link acknowledges the order with a body holding only the checkId.
  EXPECT_EQ(hub.sentTo("/v1/tsm/results/ack").at(0).body, (boost::json::object{{"checkId", "c1"}}));

  // Collected again: the check is already paid; the hub is told so it stops reporting it.
  const auto again = run([&](TsmDone done) { link.collect("c1", done); });
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "Bu adisyon zaten ödenmiş.");
  EXPECT_EQ(hub.sentTo("/v1/tsm/results/ack").size(), 2u);
  EXPECT_EQ(counter.checks.at("c1").payments.size(), 1u);
}

TEST(TsmSetup, InputsAreCheckedAndAnswersWorded) {
  FakeHub hub;
  TsmSetup setup{HubCaller(hub.send())};
  std::vector<TsmAnswer> answers;
  const auto keep = [&](TsmAnswer a) { answers.push_back(std::move(a)); };

  // A serial in the wrong form is refused locally, with no hub request.
  setup.addPavo("pav-86", std::nullopt, std::nullopt, keep);
  EXPECT_EQ(answers.back().message, "Pavo seri numarasını yazın (ör. PAV86P014143).");
  EXPECT_TRUE(hub.requests.empty());

  hub.answer = [](const FakeHub::Request& r) -> std::optional<HubAnswer> {
    if (r.path == "/v1/tsm/pavo/add") return test::ok(boost::json::parse(R"({"terminal":{"serial":"PAV86P014143","paired":false,"pairingCode":"4411"}})"));
    return test::ok(boost::json::parse(R"({"link":{"devices":[]}})"));
  };
  // Surrounding spaces are trimmed and letters upper-cased before the serial is sent.
  setup.addPavo(" pav86p014143 ", std::nullopt, std::nullopt, keep);
  EXPECT_EQ(hub.requests.back().body.at("serial"), "PAV86P014143");
  // The pairing code in the message comes from the hub's terminal object.
  EXPECT_EQ(answers.back().message, "PAV86P014143 eklendi. Pavo'da eşleştirme isteğini onaylayın (kod 4411), sonra \"Onaylandı mı?\"ya basın.");

  // Every device ticked sends `send` null; none ticked is refused here.
  setup.saveDevices({{"CSN00001", " Kasa ", true}, {"CSN00002", "", true}}, keep);
  // Names are trimmed and an empty name goes out as null. With both devices ticked, "send" is
  // null.
  EXPECT_EQ(hub.requests.back().body, boost::json::parse(R"({"devices":[{"csn":"CSN00001","name":"Kasa"},{"csn":"CSN00002","name":null}],"send":null})"));
  EXPECT_EQ(answers.back().message, "Cihazlar kaydedildi.");
  setup.saveDevices({{"CSN00001", "", true}, {"CSN00002", "", false}}, keep);
  // With only some devices ticked, "send" lists the ticked csns.
  EXPECT_EQ(hub.requests.back().body.at("send"), (boost::json::array{"CSN00001"}));
  const auto sent = hub.requests.size();
  setup.saveDevices({{"CSN00001", "", false}}, keep);
  EXPECT_EQ(answers.back().message, "En az bir cihaz seçin.");
  EXPECT_EQ(hub.requests.size(), sent);

  // The summary counts the link's devices; a null link reads as not linked.
  EXPECT_EQ(linkSummary(boost::json::parse(R"({"link":{"devices":[{"csn":"A"},{"csn":"B"}]}})")), "Bağlı · 2 cihaz");
  EXPECT_EQ(linkSummary(boost::json::parse(R"({"link":null})")), "Bağlı değil");
}

} // namespace
