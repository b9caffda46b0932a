/*
 * Checks that the counter's stored settings come back normalised. Each test builds a StoredConfig,
 * which may put raw text on the host disk under the key for "d1", loads the KeyValueStore and
 * settles the host before the CounterConfigStore is read. The at helper walks a slash path through
 * the normalised object, so a case can compare one section or leaf with parsed JSON. Other tests
 * check that unknown sections are dropped and that missing or unparsable text gives the defaults.
 * They also check that set() stores the normalised record and notifies listeners until they are
 * removed, and when adoptCallerIdDevice takes the environment's device.
 */
#include "runtime/counter_config.h"

#include "recording_host.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

namespace {

// Members are built in declaration order: the host, then the store over it, then the config over
// the store. All three exist before the constructor body writes and loads.
struct StoredConfig {
  test::RecordingHost host;
  KeyValueStore store{host};
  CounterConfigStore config{store, counterConfigKey("d1")};
  explicit StoredConfig(std::optional<std::string> text) {
    // The text must be on the disk before load() for it to become the stored value. With nullopt
    // the key is simply absent.
    if (text) host.disk[counterConfigKey("d1")] = *text;
    // load() gets an empty completion callback, and settle() runs right after it so the load is
    // carried through before any test reads config.
    store.load([] {});
    host.settle();
  }
};

// The value at a slash-separated path of a normalised record.
json::value at(const json::object& config, std::string_view path) {
  // The object is copied into a local value so the loop can hold pointers into it. The result is
  // copied out before root goes away.
  const json::value* value = nullptr;
  json::value root = config;
  value = &root;
  std::size_t from = 0;
  // There is one pass per segment. For "printing/checkCopies", the first pass finds '/' at 8 and
  // looks up "printing". The second finds none, so to is the size 20; it looks up "checkCopies"
  // and sets from to 21, which ends the loop.
  while (from <= path.size()) {
    const auto to = std::min(path.find('/', from), path.size());
    // as_object() and at() throw when a segment is not an object or the key is missing, so a wrong
    // path fails the test instead of yielding null.
    value = &value->as_object().at(path.substr(from, to - from));
    from = to + 1;
  }
  return *value;
}

} // namespace

TEST(CounterConfig, StoredValuesAreNormalisedOnRead) {
  struct Case {
    const char* stored;
    const char* path;
    const char* expected;
  };
  // Each row pairs stored text, a path and the expected value. The rows show clamping (9 copies
  // become 5, 0 becomes 1), wrongly typed values falling back, and a blank printer name turning
  // local into null. They also show non-string list entries dropped, malformed or out-of-range
  // times replaced by "03:00", an unknown fiscal kind becoming NONE, and CASH forced true when
  // every stored payment is false.
  const Case cases[] = {
      {R"({"payments":{"CASH":false,"CARD":false,"MEAL_CARD":false}})", "payments", R"({"CASH":true,"CARD":false,"MEAL_CARD":false,"ON_ACCOUNT":true})"},
      {R"({"payments":{"CASH":false,"CARD":true}})", "payments", R"({"CASH":false,"CARD":true,"MEAL_CARD":true,"ON_ACCOUNT":true})"},
      {R"({"printing":{"checkCopies":9}})", "printing/checkCopies", "5"},
      {R"({"printing":{"checkCopies":0}})", "printing/checkCopies", "1"},
      {R"({"printing":{"deliveryCopies":"3"}})", "printing/deliveryCopies", "1"},
      {R"({"printing":{"autoPrintCheck":"yes"}})", "printing/autoPrintCheck", "false"},
      {R"({"printing":{"local":{"name":"  "}}})", "printing/local", "null"},
      {R"({"printing":{"local":{"name":"TM","paperWidthMm":60,"codepage":"cp1254","codepageNumber":300,"drawerPin":5}}})", "printing/local",
       R"({"name":"TM","paperWidthMm":80,"codepage":"cp1254","codepageNumber":null,"drawerPin":5})"},
      {R"({"hiddenSections":["tables","reports",3,"collect"]})", "hiddenSections", R"(["tables","collect"])"},
      {R"({"hiddenCategories":["c1",7,null]})", "hiddenCategories", R"(["c1"])"},
      {R"({"autoZ":{"enabled":true,"time":"23:59"}})", "autoZ", R"({"enabled":true,"time":"23:59"})"},
      {R"({"autoZ":{"enabled":"true","time":"24:00"}})", "autoZ", R"({"enabled":false,"time":"03:00"})"},
      {R"({"autoZ":{"time":"7:30"}})", "autoZ/time", R"("03:00")"},
      {R"({"display":{"productFont":"XL","hand":"LEFT","pictures":0}})", "display",
       R"({"pictures":true,"categoryFont":"M","productFont":"M","hand":"LEFT","theme":"LIGHT"})"},
      {R"({"scale":{"model":"CAS","port":"COM1234","baud":115200}})", "scale", R"({"model":"CAS","port":"COM1","baud":9600})"},
      {R"({"callerId":{"show":false,"device":{"url":"","token":"t"}}})", "callerId", R"({"show":false,"device":null})"},
      {R"({"fiscal":{"kind":"INPOS","bridgeUrl":"http://127.0.0.1:8790/","token":"k"}})", "fiscal/kind", R"("GMP3")"},
      {R"({"fiscal":{"kind":"SOMETHING"}})", "fiscal", R"({"kind":"NONE"})"},
  };
  // A fresh StoredConfig is built for each row, so no row sees another's record. Streaming
  // c.stored names the failing input.
  for (const auto& c : cases) {
    EXPECT_EQ(at(StoredConfig(std::string(c.stored)).config.get(), c.path), json::parse(c.expected)) << c.stored;
  }
}

TEST(CounterConfig, UnknownSectionsAreDroppedAndUnreadableTextGivesTheDefaults) {
  const auto config = StoredConfig(std::string(R"({"mystery":{"a":1},"autoZ":{"enabled":true}})")).config.get();
  EXPECT_FALSE(config.contains("mystery"));
  // A normalised record has nine sections, whatever the stored text contained.
  EXPECT_EQ(config.size(), 9u);
  // normaliseCounterConfig on null yields the defaults. Unparsable text and an absent key must
  // both give exactly that record.
  const auto defaults = normaliseCounterConfig(nullptr);
  EXPECT_EQ(StoredConfig(std::string("{not json")).config.get(), defaults);
  EXPECT_EQ(StoredConfig(std::nullopt).config.get(), defaults);
  EXPECT_EQ(at(defaults, "callerId"), json::parse(R"({"show":true,"device":null})"));
}

TEST(CounterConfig, SetNormalisesPersistsAndTellsListeners) {
  StoredConfig stored(std::nullopt);
  std::vector<json::object> told;
  // onChange returns a remover. The listener copies every record it is handed.
  const auto remove = stored.config.onChange([&](const json::object& config) { told.push_back(config); });
  // The input carries an out-of-range copy count and an unknown top-level key, so both what the
  // listener gets and what the disk holds must be normalised.
  stored.config.set(json::parse(R"({"printing":{"checkCopies":12},"extra":true})"));
  stored.host.settle();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(at(told[0], "printing/checkCopies"), json::value(5));
  // The disk holds text under the same key. Parsed back, it must equal the listener's record.
  const auto onDisk = json::parse(stored.host.disk.at(counterConfigKey("d1"))).as_object();
  EXPECT_EQ(onDisk, told[0]) << "the normalised record is what is stored";
  remove();
  // After remove(), a further set() must not reach the listener, so told stays at one entry.
  stored.config.set(json::object{});
  EXPECT_EQ(told.size(), 1u);
}

TEST(CounterConfig, CallerIdFromTheEnvironmentOnlyWhenTheStoredTextNeverHadOne) {
  // There are three stored texts. A stored device wins. A callerId without a device stays without
  // one. Only text with no callerId at all takes the environment's device, and its other sections
  // keep their values.
  const CallerIdDevice fromEnvironment{"http://127.0.0.1:9000", "env-token"};
  {
    StoredConfig stored(std::string(R"({"callerId":{"show":true,"device":{"url":"http://10.0.0.1:1","token":"mine"}}})"));
    adoptCallerIdDevice(stored.config, fromEnvironment);
    EXPECT_EQ(callerIdDeviceOf(stored.config.get())->token, "mine");
  }
  {
    StoredConfig stored(std::string(R"({"callerId":{"show":false}})"));
    adoptCallerIdDevice(stored.config, fromEnvironment);
    EXPECT_FALSE(callerIdDeviceOf(stored.config.get())) << "a stored callerId without a device is still the cashier's choice";
  }
  {
    StoredConfig stored(std::string(R"({"autoZ":{"enabled":true}})"));
    adoptCallerIdDevice(stored.config, fromEnvironment);
    const auto config = stored.config.get();
    EXPECT_EQ(callerIdDeviceOf(config)->url, "http://127.0.0.1:9000");
    EXPECT_EQ(at(config, "autoZ/enabled"), json::value(true)) << "the rest stays";
  }
}
