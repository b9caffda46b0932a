// The real counter, killed at random moments while it sells. A `kuvel-device --child --serve`
// process, paired with a real `kuvel-devhub`, is driven through its screen API over the bridge
// WebSocket: it opens checks, adds lines, sends them to the kitchen and takes cash, and is killed
// with SIGKILL (while it starts, between actions or in the middle of one) 200 times, each time
// started again on the same data folder. At the end the hub holds every event the device made
// exactly once, numbered without a gap, and everything an answer reported done is among them.
#include "base/http_client.h"
#include "base/sqlite.h"
#include "host/disk_store.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace kuvel;
namespace json = boost::json;
using Steady = std::chrono::steady_clock;

namespace {

// The number of SIGKILLs the test makes before it checks the hub. Kills during start-up count the
// same as kills during an action.
constexpr int kKills = 200;

// One connection to the device's screen API.
class Bridge {
public:
  // Every message with an integer id is stored as an answer under that id; other messages are
  // ignored. The constructor waits up to 10 s for open or close, but returns either way, so
  // callers check open().
  explicit Bridge(const std::string& url) {
    connection_ = http_.connect(url, {[this] { open_ = true; },
                                      [this](std::string text) {
                                        const auto message = json::parse(text);
                                        if (const auto* id = message.as_object().if_contains("id"); id && id->is_int64())
                                          answers_[id->as_int64()] = message.as_object();
                                      },
                                      [this] { closed_ = true; }});
    runUntil([this] { return open_ || closed_; }, std::chrono::seconds(10));
  }
  ~Bridge() {
    if (connection_) connection_->close();
  }

  bool open() const { return open_ && !closed_; }

  // Ids start at 1 and count up per Bridge. send does not wait, so the caller can kill the device
  // while the request is being handled.
  std::int64_t send(const std::string& method, const json::object& params) {
    const auto id = nextId_++;
    connection_->send(json::serialize(json::object{{"id", id}, {"method", method}, {"params", params}}));
    return id;
  }

  // The result of request `id`; nothing when the connection ended (or 30 s passed) before it.
  std::optional<json::object> answer(std::int64_t id) {
    runUntil([&] { return answers_.contains(id) || closed_; }, std::chrono::seconds(30));
    // Answers that arrived before the connection closed still count.
    io_.poll();
    const auto found = answers_.find(id);
    if (found == answers_.end()) return std::nullopt;
    const auto* result = found->second.if_contains("result");
    // nullopt means no reply arrived at all. A reply without an object result becomes an empty
    // object, which ok() treats as not done; the main loop tells these two cases apart.
    return result && result->is_object() ? std::optional(result->as_object()) : std::optional(json::object{});
  }

  std::optional<json::object> call(const std::string& method, const json::object& params = {}) { return answer(send(method, params)); }

  // Lets what the device sent before it ended arrive.
  void drain() { runUntil([this] { return closed_; }, std::chrono::seconds(5)); }

private:
  // Runs io_ in 5 ms slices so done() is checked often.
  template <class Done> void runUntil(Done done, Steady::duration limit) {
    const auto until = Steady::now() + limit;
    while (!done() && Steady::now() < until) {
      // restart clears the stopped state that a previous run leaves when it runs out of work;
      // without it run_for would return at once.
      io_.restart();
      io_.run_for(std::chrono::milliseconds(5));
    }
  }

  boost::asio::io_context io_;
  HttpClient http_{io_};
  std::shared_ptr<WebSocketConnection> connection_;
  bool open_ = false;
  bool closed_ = false;
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, json::object> answers_;
};

// A line of `program`'s output that starts with `prefix`, without the prefix.
std::optional<std::string> lineStartingWith(test::RunningProgram& program, const std::string& prefix) {
  // Lines that do not match are read and thrown away, so a later call only sees output that comes
  // after the previous match.
  while (auto line = program.readLine()) {
    if (line->starts_with(prefix)) return line->substr(prefix.size());
  }
  return std::nullopt;
}

// True only when the result has an "ok" field that is exactly the JSON value true.
bool ok(const std::optional<json::object>& result) { return result && result->contains("ok") && result->at("ok") == json::value(true); }

// Gives an empty string when the field is missing or is not a string. as_object throws if v is not
// an object.
std::string text(const json::value& v, const char* name) {
  const auto* found = v.as_object().if_contains(name);
  return found && found->is_string() ? std::string(found->as_string()) : std::string();
}

// What answers said was done: the hub must hold each of these.
struct Answered {
  std::set<std::string> opened;            // checks
  std::set<std::string> lines;             // line ids
  std::map<std::string, std::size_t> rounds; // check -> rounds sent
  std::set<std::string> closed;            // checks

  // `current`: the check the action was made on (a paid check is answered without it).
  void take(const std::string& method, const json::object& result, const std::string& current) {
    // A cash payment that closes the check does not return it, so the id comes from the state
    // taken before the action.
    if (method == "session.payCash" && result.contains("closed") && result.at("closed") == json::value(true)) closed.insert(current);
    const auto* check = result.if_contains("check");
    if (!check || !check->is_object()) return;
    const std::string id = text(*check, "id");
    if (method == "session.open") opened.insert(id);
    // Every line of the returned check is recorded, including ones added by earlier actions.
    for (const auto& line : check->at("lines").as_array()) lines.insert(text(line, "id"));
    auto& sent = rounds[id];
    // Keeps the largest number of rounds seen for each check; an answer lists all rounds sent so
    // far.
    sent = std::max(sent, check->at("rounds").as_array().size());
  }
};

// The counter's sale, one action at a time, as a cashier works it.
class Cashier {
public:
  explicit Cashier(std::mt19937& random) : random_(random) {}

  // The next action for the check the device has now.
  std::pair<std::string, json::object> next(const std::optional<json::object>& state) {
    const auto* check = state && state->contains("check") && state->at("check").is_object() ? &state->at("check").as_object() : nullptr;
    // With no check, or one that is no longer OPEN, the next action opens a takeaway check.
    if (!check || text(*check, "status") != "OPEN") return {"session.open", {{"serviceType", "TAKEAWAY"}}};
    const auto lines = check->at("lines").as_array().size();
    bool unsent = false;
    // A line whose roundId is not a string has not been sent to the kitchen yet.
    for (const auto& line : check->at("lines").as_array()) unsent = unsent || !line.at("roundId").is_string();
    const auto due = check->at("totals").at("dueMinor").as_int64();
    // The first line is always added when products are known. Further lines up to three are added
    // when the 0..2 draw gives 1 or 2, a chance of two in three. Otherwise unsent lines go to the
    // kitchen, and a check with none is paid in cash for exactly what is due.
    if (lines < 3 && (lines == 0 || std::uniform_int_distribution<int>(0, 2)(random_) > 0) && !products_.empty())
      return {"session.addItem", {{"item", json::object{{"productId", products_[random_() % products_.size()]}}}}};
    if (unsent) return {"session.sendToKitchen", {}};
    return {"session.payCash", {{"tenderedMinor", due}}};
  }

  // If the catalog call fails, the previous product list is kept.
  void learnProducts(Bridge& bridge) {
    const auto display = bridge.call("catalog.display");
    if (!ok(display)) return;
    products_.clear();
    for (const auto& product : display->at("products").as_array()) {
      const auto& p = product.as_object();
      const auto* groups = p.if_contains("modifierGroups");
      // Only products that need no further choice are kept: no modifier groups and not sold by
      // weight. They must also be orderable, have an integer price and be of type ITEM.
      const bool simple = (!groups || !groups->is_array() || groups->as_array().empty()) && text(product, "soldBy") != "WEIGHT";
      if (simple && p.at("orderable") == json::value(true) && p.at("priceMinor").is_int64() && text(product, "productType") == "ITEM")
        products_.push_back(text(product, "id"));
    }
  }

private:
  std::mt19937& random_;
  std::vector<std::string> products_;
};

// json is the stored event text, searched later for line ids.
struct HubEvent {
  std::string type, checkId, json;
  std::int64_t deviceSeq = 0;
};

// Reads the hub's SQLite file directly, opening it while the hub process is still running. Rows
// come back in deviceSeq order, which the gap check relies on.
std::vector<HubEvent> eventsOf(const std::filesystem::path& hubDb, const std::string& deviceId) {
  SqliteDb db(hubDb);
  SqliteStatement query(db, "SELECT deviceSeq, json FROM events WHERE deviceId = ?1 ORDER BY deviceSeq");
  query.bind(1, deviceId);
  std::vector<HubEvent> out;
  while (query.step()) {
    const auto event = json::parse(query.text(1));
    // Column 1 holds the event JSON and column 0 its deviceSeq, in the order the HubEvent fields
    // are declared.
    out.push_back({text(event, "type"), text(event, "checkId"), query.text(1), query.integer(0)});
  }
  return out;
}

} // namespace

TEST(DeviceCrash, TheHubHoldsEveryAnsweredEventOnceAndNumbersWithoutGaps) {
  test::TempFolder root;
  // Port 0 lets the system choose the port. The chosen URL and the POS activation code are then
  // read from the hub's output.
  test::RunningProgram hub({KUVEL_DEVHUB, "--data", (root / "hub").string(), "--listen", "127.0.0.1:0", "--demo"});
  const auto hubUrl = lineStartingWith(hub, "devhub listening on ");
  const auto code = lineStartingWith(hub, "activation code POS: ");
  ASSERT_TRUE(hubUrl && code);

  // Points the XDG folders at private folders under the temporary root. The device's data then
  // lives in the test folder and survives from one start to the next. The runtime folder is made
  // owner-only, as the XDG base directory rules require.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
    const auto folder = root / name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::setenv(name, folder.c_str(), 1);
  }
  // The device's key-value store. The test reads the pairing record and the last device sequence
  // from it.
  const auto kv = root / "XDG_DATA_HOME" / "com.kuvel.device" / "kv";

  // A fixed seed makes the sequence of random choices repeat; the timing of the kills against the
  // device's work still varies.
  std::mt19937 random(20261213);
  Cashier cashier(random);
  Answered answered;
  int kills = 0, answers = 0, answeredThenKilled = 0;
  std::map<std::string, int> refusals;
  // Every start passes the same pairing code and points both the cloud and the hub at the one hub
  // process.
  auto startDevice = [&] {
    return std::make_unique<test::RunningProgram>(std::vector<std::string>{KUVEL_DEVICE, "--child", "--serve", "127.0.0.1:0", "--pair", *code,
                                                                           "--cloud", *hubUrl, "--hub", *hubUrl, "--name", "Kasa"});
  };
  const auto started = Steady::now();
  while (kills < kKills) {
    auto device = startDevice();
    const auto serving = lineStartingWith(*device, "serving http://");
    ASSERT_TRUE(serving) << "the device did not start";
    // One start in ten is killed 0 to 300 ms after it reports serving, before any action is sent.
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
      // Killed while it starts.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
      device->kill();
      device->wait();
      ++kills;
      continue;
    }
    // The text after the prefix is host:port followed by a path. The address ends at the first
    // slash, and the token follows "token=", which is 6 characters.
    const auto address = serving->substr(0, serving->find('/'));
    const auto token = serving->substr(serving->find("token=") + 6);
    Bridge bridge("ws://" + address + "/bridge?token=" + token);
    ASSERT_TRUE(bridge.open());
    std::optional<json::object> state;
    // Up to 200 tries 50 ms apart, because the counter may answer but not be ready just after
    // start.
    for (int attempt = 0; attempt < 200 && !ok(state); ++attempt) {
      state = bridge.call("session.state");
      if (!ok(state)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ok(state)) << "the counter did not come up";
    // Sign-in is retried up to 100 times, but its result is never asserted.
    for (int attempt = 0; attempt < 100 && !ok(bridge.call("staff.signIn", {{"pin", "1111"}})); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cashier.learnProducts(bridge);

    // The number of actions allowed to finish before the one that is killed. With 0, the very
    // first action is killed.
    const int actions = std::uniform_int_distribution<int>(0, 6)(random);
    for (int done = 0;; ++done) {
      const auto [method, params] = cashier.next(state);
      const auto id = bridge.send(method, params);
      if (done == actions) {
        // Killed in the middle of an action, or just after it.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 12000)(random)));
        device->kill();
        ++kills;
      }
      // For the killed action, this returns whatever reply arrived before the connection ended.
      const auto result = bridge.answer(id);
      if (ok(result)) {
        ++answers;
        // Counts the kills that came after the device had already answered the action.
        if (done == actions) ++answeredThenKilled;
        const auto* check = state ? state->if_contains("check") : nullptr;
        // The check id comes from the state read before the action, which a paid check's answer no
        // longer includes.
        answered.take(method, *result, check && check->is_object() ? text(*check, "id") : "");
      } else if (done != actions) {
        ASSERT_TRUE(result) << method << " was not answered";
        if (refusals[method]++ == 0) std::cout << method << " refused: " << json::serialize(*result) << "\n";
        // A refused addItem makes the cashier re-read the catalog, in case its product list no
        // longer holds.
        if (method == "session.addItem") cashier.learnProducts(bridge);
      }
      if (done == actions) break;
      state = bridge.call("session.state");
    }
    // Waits for the killed connection to close, then reaps the process before the next start on
    // the same folders.
    bridge.drain();
    device->wait();
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Steady::now() - started).count();

  // A last start uploads what the device still holds.
  auto device = startDevice();
  ASSERT_TRUE(lineStartingWith(*device, "serving http://"));
  // The pairing record is stored as JSON inside a string value, so it is parsed a second time.
  const auto pairing = json::parse(std::string(host::DiskStore(kv).load().at("device:pairing").as_string()));
  const std::string deviceId = text(pairing, "deviceId");
  const auto lastKey = "pos:" + deviceId + ":lastDeviceSeq";
  std::int64_t last = 0;
  std::vector<HubEvent> events;
  // Polls for up to 300 × 100 ms. It stops once the hub holds a deviceSeq at least as high as the
  // last one the device took. Both values are re-read each time, because the device may still be
  // taking numbers.
  for (int wait = 0; wait < 300; ++wait) {
    const auto stored = host::DiskStore(kv).load();
    last = stored.contains(lastKey) ? std::stoll(std::string(stored.at(lastKey).as_string())) : 0;
    events = eventsOf(root / "hub" / "devhub.sqlite", deviceId);
    if (!events.empty() && events.back().deviceSeq >= last) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  device->kill();
  hub.kill();

  std::cout << "kills " << kills << " (" << answeredThenKilled << " after the answer of the action under way), answered actions " << answers << ", events " << events.size() << ", " << elapsed << " s\n";
  EXPECT_EQ(kills, kKills);
  EXPECT_GT(answered.closed.size(), 10u) << "sales were finished between the kills";
  // The count equals the last number, and the next loop checks that the numbers run 1..n. Together
  // these rule out both gaps and duplicates.
  ASSERT_EQ(events.size(), static_cast<std::size_t>(last)) << "every number the device took is on the hub";
  for (std::size_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i].deviceSeq, static_cast<std::int64_t>(i) + 1) << "numbers without gaps";

  std::map<std::string, int> opened, closedOnHub, roundsOnHub;
  std::map<std::string, int> linesOnHub;
  for (const auto& e : events) {
    if (e.type == "CHECK_OPENED") ++opened[e.checkId];
    if (e.type == "CHECK_CLOSED") ++closedOnHub[e.checkId];
    if (e.type == "ROUND_SENT") ++roundsOnHub[e.checkId];
    if (e.type == "LINES_ADDED") {
      // Line ids are found by searching the raw event text for the quoted id. Each LINES_ADDED
      // event that mentions a line counts once.
      for (const auto& line : answered.lines) {
        if (e.json.find('"' + line + '"') != std::string::npos) ++linesOnHub[line];
      }
    }
  }
  // Every check opened on the hub, answered or not, must have exactly one CHECK_OPENED event.
  for (const auto& [check, count] : opened) EXPECT_EQ(count, 1) << "check " << check << " opened twice";
  for (const auto& check : answered.opened) EXPECT_EQ(opened[check], 1) << "answered open of " << check;
  for (const auto& line : answered.lines) EXPECT_EQ(linesOnHub[line], 1) << "answered line " << line;
  // At least as many rounds, not exactly as many, because a round sent by a killed action can be
  // on the hub without an answer.
  for (const auto& [check, rounds] : answered.rounds) EXPECT_GE(static_cast<std::size_t>(roundsOnHub[check]), rounds) << "rounds of " << check;
  for (const auto& check : answered.closed) EXPECT_EQ(closedOnHub[check], 1) << "answered payment closing " << check;
}
