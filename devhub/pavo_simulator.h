#pragma once
// Simulated Pavo terminals, one per address ("host:port"), as the hub reaches them once paired:
// sales keyed by order number, what is left to return of each, cancels and partial returns,
// account collections, X and Z reports with their summaries, kiosk mode, and a receipt picture
// (PNG) for each document when the caller asks for pictures. Tests script error codes per method.
// Everything lives in the hub's database (`pavo_terminals`, `pavo_sales`, `pavo_batches`,
// `pavo_scripts`).
#include "base/clock.h"
#include "base/sqlite.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>

namespace kuvel::devhub {

class PavoSimulator {
public:
  PavoSimulator(SqliteDb& db, const Clock& clock);

  // Pairs the terminal at `address` (confirmed at once) and answers its serial.
  std::string pair(const std::string& address);
  // {paired, serial, lastSeenAt}.
  boost::json::object status(const std::string& address);
  bool paired(const std::string& address);

  // The terminal's answer envelope {HasError, ErrorCode, Message, Data} to one call.
  boost::json::object call(const std::string& address, const std::string& method, const boost::json::object& input);

  // The next `times` calls of `method` on `address` answer `errorCode` with `message`; error code
  // 0 with an outcome ("DECLINE": the card is refused, "ABANDON": left on the terminal) changes
  // how the next sales end instead.
  void script(const std::string& address, const std::string& method, std::int64_t errorCode, const std::string& message,
              const std::string& outcome, std::int64_t times);

private:
  struct Script {
    std::int64_t errorCode = 0;
    std::string message;
    std::string outcome;
  };
  std::optional<Script> takeScript(const std::string& address, const std::string& method);
  std::string serialOf(const std::string& address);

  boost::json::object completeSale(const std::string& address, const boost::json::object& sale, const std::string& outcome);
  boost::json::object saleResult(const std::string& address, const boost::json::object& sale);
  boost::json::object returnableSale(const std::string& address, const boost::json::object& sale);
  boost::json::object cancelSale(const std::string& address, const boost::json::object& sale);
  boost::json::object partialReturn(const std::string& address, const boost::json::object& sale);
  boost::json::object currentSale(const std::string& address, const boost::json::object& sale);
  boost::json::object createReport(const std::string& address, const std::string& type);
  boost::json::object listReports(const std::string& address, const boost::json::object& filter);
  boost::json::object reportSummaries(const std::string& address, const boost::json::object& filter);

  // A stored record by a column's value; the record's `Data` with its row id.
  std::optional<std::pair<std::int64_t, boost::json::object>> findRecord(const std::string& address, const char* where, const std::string& value);
  bool orderNoUsed(const std::string& address, const std::string& orderNo);
  std::int64_t storeRecord(const std::string& address, const std::string& orderNo, const std::string& kind, boost::json::object& data,
                           const boost::json::object& input);
  void updateRecord(std::int64_t id, const boost::json::object& data);
  std::string now() const;

  SqliteDb& db_;
  const Clock& clock_;
};

// A small valid PNG (8-bit grey) `widthPx` wide with one dark bar per printed line.
std::string receiptPng(int widthPx, int lines);

} // namespace kuvel::devhub
