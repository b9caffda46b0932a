/*
 * Checks how ConnectivityTracker derives its mode from hub reports and its configuration, and how
 * Backoff grows and resets its delays. The tracker needs three failed hub reports in a row to go
 * standalone and two good ones to come back; the second argument says whether the hub reaches the
 * cloud. With no hub URL, the third configuration field alone chooses between cloud-direct and
 * standalone.
 */
#include "sync/backoff.h"
#include "sync/connectivity.h"

#include <gtest/gtest.h>

using namespace kuvel::sync;

TEST(Connectivity, ThreeFailuresMakeItStandaloneAndTwoSuccessesBringItBack) {
  ConnectivityTracker tracker({"http://hub.local:8790", "http://cloud.invalid", false});
  std::vector<Mode> changes;
  tracker.onChange([&](Mode m) { changes.push_back(m); });
  EXPECT_EQ(tracker.mode(), Mode::NORMAL);
  EXPECT_EQ(tracker.upstream(), (Upstream{Upstream::Kind::HUB, "http://hub.local:8790"}));
  tracker.reportHub(false);
  tracker.reportHub(false);
  EXPECT_EQ(tracker.mode(), Mode::NORMAL);
  tracker.reportHub(false);
  EXPECT_EQ(tracker.mode(), Mode::STANDALONE);
  EXPECT_EQ(tracker.upstream().kind, Upstream::Kind::NONE);
  tracker.reportHub(true, false);
  EXPECT_EQ(tracker.mode(), Mode::STANDALONE);
  tracker.reportHub(true, false);
  EXPECT_EQ(tracker.mode(), Mode::HUB_ONLY) << "back, and the hub says the cloud is away";
  tracker.reportHub(true, true);
  EXPECT_EQ(changes, (std::vector<Mode>{Mode::STANDALONE, Mode::HUB_ONLY, Mode::NORMAL}));
}

TEST(Connectivity, WithoutAHubOnlyCloudDirectOrStandalone) {
  EXPECT_EQ(ConnectivityTracker({"", "http://cloud.invalid", false}).mode(), Mode::STANDALONE);
  ConnectivityTracker direct({"", "http://cloud.invalid", true});
  EXPECT_EQ(direct.mode(), Mode::CLOUD_DIRECT);
  EXPECT_EQ(direct.upstream(), (Upstream{Upstream::Kind::CLOUD, "http://cloud.invalid"}));
}

TEST(Backoff, DoublesWithJitterUpToTheCapAndStartsOverAfterSuccess) {
  double r = 0.0;
  // The delay is half the current step plus r times the other half. With r = 0.999 and a step of
  // 4000 that is 2000 + 1998 = 3998, and at the 30000 cap 15000 + 14985 = 29985.
  Backoff backoff(1000, 30000, [&] { return r; });
  EXPECT_EQ(backoff.fail(), 500);  // d = 1000, half of it with r = 0
  EXPECT_EQ(backoff.fail(), 1000); // d = 2000
  r = 0.999;
  EXPECT_EQ(backoff.fail(), 3998); // d = 4000, just under all of it
  for (int i = 0; i < 40; ++i) backoff.fail();
  EXPECT_EQ(backoff.fail(), 29985) << "capped at 30 s, even after many failures";
  EXPECT_EQ(backoff.fail(40000), 30000) << "a floor never passes the cap";
  backoff.succeed();
  r = 0.0;
  // After succeed the step is back to 1000, giving 500 with r = 0, which the 2000 floor raises.
  EXPECT_EQ(backoff.fail(2000), 2000) << "raised to the floor";
}
