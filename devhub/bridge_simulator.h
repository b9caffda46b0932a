#pragma once
// The hardware bridge with a wired fiscal register, on a loopback port of its own: every route of
// the bridge's API, with the register's state and the fate of each sale scripted by tests (through
// `script()`) or left at its defaults (connected, paper, every sale approved) for demos.
#include "base/http_server.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::devhub {

// What the next /sale does. HANG approves it on the register but holds the answer until
// releaseHeld(), as a bridge stuck past the caller's time-out.
enum class BridgeSaleStep { APPROVE, DECLINE, REFUSE, SERVER_ERROR, NOT_JSON, HANG };

struct BridgeScript {
  std::string token; // expected bearer token; anything else is answered 401
  bool connected = true;
  bool paperOk = true;
  bool zReportRequired = false;
  std::string message;
  std::string serialNo = "AV0000012345";
  boost::json::array acquirers{62, 10002};
  std::int64_t maxItemNameLength = 32;
  std::deque<BridgeSaleStep> saleSteps; // empty: approve
  bool infoHangs = false;
  bool reportsHang = false; // /x-report, /z-report and /report
  int lastTransactionStatus = 200;
};

class BridgeSimulator {
public:
  explicit BridgeSimulator(boost::asio::io_context& io);
  BridgeSimulator(const BridgeSimulator&) = delete;
  BridgeSimulator& operator=(const BridgeSimulator&) = delete;

  unsigned short listen(const std::string& address, unsigned short port) { return server_.listen(address, port); }
  void close() { server_.close(); }

  BridgeScript& script() { return script_; }
  // Bodies of every /sale received, in order.
  const std::vector<boost::json::value>& sales() const { return sales_; }
  std::size_t heldAnswers() const { return held_.size(); }
  // Sends the answers held back by HANG (and by infoHangs or reportsHang).
  void releaseHeld();
  std::int64_t zNo() const { return zNo_; }
  std::int64_t xReports() const { return xReports_; }

private:
  void handle(ServerRequest request, HttpServer::Respond respond);
  void sale(const boost::json::value& body, HttpServer::Respond respond);
  ServerResponse info() const;
  ServerResponse report(std::string_view target);
  ServerResponse lastTransaction() const;
  void hold(ServerResponse answer, HttpServer::Respond respond);

  BridgeScript script_;
  std::vector<boost::json::value> sales_;
  std::vector<std::function<void()>> held_;
  bool saleRunning_ = false;
  boost::json::value last_; // {TransactionId, State, Result}
  std::int64_t receiptNo_ = 0;
  std::int64_t zNo_ = 1;
  std::int64_t xReports_ = 0;
  boost::json::object config_;
  HttpServer server_;
};

} // namespace kuvel::devhub
