/*
 * Checks that fiscalStatusReport builds a report from a fiscal settings object and a device
 * snapshot. In the report, connection and options depend on the device kind, and the serialised
 * form never contains the token from the settings.
 */
#include "runtime/fiscal_status.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

TEST(FiscalStatus, TheReportDescribesTheConfiguredDeviceWithoutItsToken) {
  domain::FiscalSnapshot snapshot;
  snapshot.status = domain::FiscalStatus{true, true, true, false, std::nullopt};
  snapshot.info = domain::FiscalDeviceInfo{"SN1", "M1", "1.2"};
  struct Case {
    const char* fiscal;
    const char* connection;
    const char* options;
  };
  // Connection keeps only addressing fields (bridgeUrl, or host and port) and is null for TSM and
  // NONE. PAVO_REST options also gain a 58mm receiptWidth and a null tsmMode.
  const Case cases[] = {
      {R"({"kind":"GMP3","bridgeUrl":"http://127.0.0.1:8790","token":"secret-token","tsmMode":"AUTO"})", R"({"bridgeUrl":"http://127.0.0.1:8790"})",
       R"({"tsmMode":"AUTO"})"},
      {R"({"kind":"PAVO_REST","host":"10.1.1.5","port":4567,"merchantCopy":true})", R"({"host":"10.1.1.5","port":4567})",
       R"({"receiptWidth":"58mm","merchantCopy":true,"tsmMode":null})"},
      {R"({"kind":"TSM","mode":"CONFIRM"})", "null", R"({"tsmMode":"CONFIRM"})"},
      {R"({"kind":"NONE"})", "null", "null"},
  };
  for (const auto& c : cases) {
    const auto report = fiscalStatusReport(json::parse(c.fiscal), snapshot);
    EXPECT_EQ(report.at("connection"), json::parse(c.connection)) << c.fiscal;
    EXPECT_EQ(report.at("options"), json::parse(c.options)) << c.fiscal;
    // The whole report is serialised and searched, so the token cannot hide in any field.
    EXPECT_EQ(json::serialize(report).find("secret-token"), std::string::npos);
  }
  // The fields taken from the snapshot are checked once, with kind NONE.
  const auto report = fiscalStatusReport(json::parse(R"({"kind":"NONE"})"), snapshot);
  EXPECT_EQ(report.at("serial"), json::value("SN1"));
  EXPECT_EQ(report.at("status"), json::parse(R"({"connected":true,"paired":true,"message":null})"));
  EXPECT_EQ(report.at("capabilities"), json::value(nullptr));
  EXPECT_EQ(report.at("appVersion"), json::value("0.1.0"));
}
