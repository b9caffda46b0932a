// A counter's answers wait for its disk: nothing is answered before the events it made are stored,
// a write that fails answers the action as failed and goes into the device log, and a payment whose
// intent could not be stored never reaches the fiscal device.
#include "catalog/fallback_catalog.h"
#include "counter_fixture.h"
#include "domain/payment_flow.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;
using test::Counter;

namespace {

// Params shared by all three tests: only the fallback catalogue's ayran id is given, with no
// quantity or options.
const json::object kAddAyran{{"item", json::object{{"productId", std::string(fallback::ayranId)}}}}; // 30 ₺
// Fiscal settings given to the Counter in the payment test; the NONE kind is the register that
// test's own message says would have captured the cash.
constexpr const char* kSimulatedRegister = R"({"fiscal":{"kind":"NONE"}})";

// Holds each answer until the store confirms its writes: the api hands its send-callback to
// store.afterWrites, so the answer leaves only when the store invokes it.
void answerDurably(Counter& counter) {
  counter.api.answerDurably([&counter](std::function<void(const std::string&)> done) { counter.store.afterWrites(std::move(done)); });
}

} // namespace

TEST(DurableAnswers, AnActionIsNotAnsweredBeforeTheDiskHasItsEvents) {
  Counter counter;
  answerDurably(counter);
  // With storage_commit silenced, the host never completes a commit, so a held answer can never be
  // released.
  counter.host.silent.insert("storage_commit"); // the disk never confirms
  // ask yields null when no answer reached the screen; a non-null answer here would mean the api
  // answered before the store confirmed.
  EXPECT_EQ(counter.ask("session.addItem", kAddAyran), nullptr);
  // The commits were still issued: every recorded call's changes are scanned for a value holding
  // the CHECK_OPENED event, so the wait is on the disk and not on producing the event.
  const auto commits = counter.host.named("storage_commit");
  ASSERT_FALSE(commits.empty());
  bool opened = false;
  for (const auto& commit : commits) {
    for (const auto& change : commit.args.at("changes").as_array()) {
      const auto* value = change.as_object().if_contains("value");
      opened = opened || (value && value->as_string().find(R"("type":"CHECK_OPENED")") != json::string::npos);
    }
  }
  EXPECT_TRUE(opened) << "the check's first event is on its way to the disk, unconfirmed";
}

TEST(DurableAnswers, AFailedWriteAnswersTheActionAsFailedAndIsLogged) {
  Counter counter;
  answerDurably(counter);
  // A first add succeeds while the disk works, so the failure injected next hits a later write on
  // an already open check.
  ASSERT_EQ(counter.result("session.addItem", kAddAyran).at("ok"), json::value(true));
  // From here every storage_commit fails with this text, which must reappear verbatim after the
  // log message's prefix.
  counter.host.failures["storage_commit"] = "No space left on device (os error 28)";
  const auto answer = counter.result("session.addItem", kAddAyran);
  // Compared as a whole object: a failed write answers only ok false, STORAGE_FAILED and the api's
  // fixed text, with no check attached.
  EXPECT_EQ(answer, (json::object{{"ok", false}, {"code", "STORAGE_FAILED"}, {"message", api::kStorageFailedText}}));
  bool logged = false;
  // Scans the sale runtime's pending log entries for an Error carrying the host's error text.
  for (const auto& entry : counter.boot.saleRuntime()->log()->pending()) {
    logged = logged || (entry.level == LogLevel::Error && entry.message == "Kayıt diske yazılamadı: No space left on device (os error 28)");
  }
  EXPECT_TRUE(logged);
}

TEST(DurableAnswers, APaymentWhoseIntentCannotBeStoredNeverReachesTheRegister) {
  // answerDurably is not installed here, so the refusal has to come from the payment flow itself
  // rather than from held answers.
  Counter counter(std::nullopt, kSimulatedRegister);
  ASSERT_EQ(counter.result("session.addItem", kAddAyran).at("ok"), json::value(true));
  counter.host.failures["storage_commit"] = "Input/output error (os error 5)";
  // 3000 minor units is the ayran's price exactly, so only the failed intent write can refuse this
  // payment.
  const auto paid = counter.result("session.payCash", {{"tenderedMinor", 3000}});
  EXPECT_EQ(paid.at("ok"), json::value(false));
  EXPECT_EQ(paid.at("message"), domain::kPaymentNotRecorded);
  const auto& check = paid.at("check").as_object();
  // The intent still shows on the answered check as one FAILED payment with reason NOT_RECORDED;
  // no receipt was made and the check stays OPEN.
  ASSERT_EQ(check.at("payments").as_array().size(), 1u);
  const auto& payment = check.at("payments").as_array().front().as_object();
  EXPECT_EQ(payment.at("status"), "FAILED") << "the simulated register would have captured it";
  EXPECT_EQ(payment.at("failureReason"), "NOT_RECORDED");
  EXPECT_TRUE(check.at("receipts").as_array().empty());
  EXPECT_EQ(check.at("status"), "OPEN");

  // Once commits work again, the same payment on the same open check must succeed, so a
  // NOT_RECORDED payment does not block a retry.
  counter.host.failures.erase("storage_commit");
  const auto again = counter.result("session.payCash", {{"tenderedMinor", 3000}});
  EXPECT_EQ(again.at("ok"), json::value(true)) << json::serialize(again) << ": the disk is back, the sale goes through";
}
