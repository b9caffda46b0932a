/*
 * Simulates a payment and fiscal terminal's JSON method API, keeping terminals, sale records,
 * report batches and scripted responses in SQLite tables. call is the entry point: it stamps
 * lastSeenAt, takes at most one queued script for the address and method, and then dispatches
 * inside one transaction to a handler that validates the request and returns an ok or failure
 * envelope. Sales, returns and collections all pass through storeRecord, which takes the next row
 * id and derives sale, invoice and item numbers from it; later lookups parse the stored JSON back,
 * and updateRecord writes changes to it. createReport sums the not-yet-batched records into X or Z
 * batches, and a Z report stamps those records so they leave later reports and can no longer be
 * cancelled. receiptPng builds striped placeholder receipt images with zlib when a request asks
 * for them.
 */
#include "devhub/pavo_simulator.h"

#include "base/base64.h"
#include "base/money.h"
#include "base/time_zone.h"
#include "devhub/services_limits.h"
#include "domain/tsm_result.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <zlib.h>

#include <cstdio>
#include <map>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Every answer uses this envelope; failure differs by HasError true, the given ErrorCode and a
// null Data.
json::object ok(json::value data) { return {{"HasError", false}, {"ErrorCode", 0}, {"Message", ""}, {"Data", std::move(data)}}; }
json::object failure(std::int64_t code, const std::string& message) { return {{"HasError", true}, {"ErrorCode", code}, {"Message", message}, {"Data", nullptr}}; }

// Gives an empty string when the field is absent or not a string, and callers treat empty as "not
// given", for example a missing OrderNo.
std::string text(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}
// Yields 0 when the field is absent or safeInteger gives no value, so a missing Id or ReportId
// becomes 0 and matches no stored row, since row ids start at 1.
std::int64_t integer(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value ? safeInteger(*value).value_or(0) : 0;
}
// Only a JSON true counts; a string "true" or the number 1 reads as false.
bool flag(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_bool() && value->get_bool();
}
// Returns a copy or an empty object, so handlers may edit the result without touching the request.
json::object objectOf(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_object() ? value->get_object() : json::object();
}
json::array arrayOf(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_array() ? value->get_array() : json::array();
}

// Example: 1250 minor units gives the double 12.5, while 1200 gives the integer 12, so whole
// amounts serialize without a decimal part.
json::value lira(std::int64_t minor) {
  if (minor % 100 == 0) return minor / 100;
  return static_cast<double>(minor) / 100.0;
}
// Reads an amount through domain::liraToMinor, with 0 when it is absent or unreadable; every sum
// and equality check in this file works in these integer minor units.
std::int64_t minor(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value ? domain::liraToMinor(*value).value_or(0) : 0;
}

// Pads to six digits: numbered("S", 42) gives "S000042", and larger numbers simply widen.
std::string numbered(const char* prefix, std::int64_t number) {
  char out[32];
  std::snprintf(out, sizeof out, "%s%06lld", prefix, static_cast<long long>(number));
  return out;
}

// Mediator to the terminal's payment type: 1 cash, 2 card, 3 meal card; others its own kinds.
std::int64_t paymentTypeOf(std::int64_t mediator) {
  // Any mediator not listed gets type 9, which paymentTypeName shows under its default name, and
  // which never gets an OnlinePayment block, because only type 2 does.
  switch (mediator) {
  case 1: return 1;
  case 2: return 2;
  case 4: case 13: case 26: case 30: case 39: case 41: case 42: return 3;
  default: return 9;
  }
}

// Names report rows by type id; any id other than 1, 2 or 3 falls to the default name.
std::string paymentTypeName(std::int64_t typeId) {
  switch (typeId) {
  case 1: return "Nakit";
  case 2: return "Kredi Kartı";
  case 3: return "Yemek Kartı";
  default: return "Diğer";
  }
}

// Only these three exact codes are known; anything else returns -1, which completeSale turns into
// failure 31 before the item is added.
std::int64_t vatRateOf(const std::string& group) {
  if (group == "KDV20") return 20;
  if (group == "KDV10") return 10;
  if (group == "KDV1") return 1;
  return -1;
}

// Card details come from the payment id alone, so the same payment shows the same values on every
// read. The suffix 1000 + id % 9000 always has four digits, from 1000 to 9999: payment 750 gives
// suffix 1750, "A000750" and "RRN000750".
json::object cardOnline(std::int64_t paymentId) {
  return {{"CardNo", "540061******" + std::to_string(1000 + paymentId % 9000)},
          {"AuthorizationCode", numbered("A", paymentId)},
          {"AcquirerTransaction", numbered("RRN", paymentId)},
          {"AcquirerName", "Demo Bank"},
          {"ResponseCode", "00"},
          {"ResponseDescription", "ONAYLANDI"},
          {"AdditionalData", R"({"CardBrandText":"MASTERCARD"})"}};
}

// Adds images only when ReceiptInformation.ReceiptImageEnabled is true. "80mm" selects 576 pixels
// and any other width 384; the image gets lines + 4 text bands.
void addImages(json::object& data, const json::object& request, std::size_t lines) {
  const auto receipt = objectOf(request, "ReceiptInformation");
  if (!flag(receipt, "ReceiptImageEnabled")) return;
  const int width = text(receipt, "ReceiptWidth") == "80mm" ? 576 : 384;
  const auto png = receiptPng(width, static_cast<int>(lines) + 4);
  data["CustomerReceiptImage"] = base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  // A merchant copy is added only when at least one payment has type 2, and it holds the same
  // bytes as the customer image.
  bool card = false;
  for (const auto& payment : arrayOf(data, "AddedPayments")) card = card || integer(payment.as_object(), "PaymentTypeId") == 2;
  if (card) data["MerchantReceiptImage"] = data["CustomerReceiptImage"];
}

// Writes one PNG chunk: the big-endian length of the payload alone, the four-letter type, the
// payload, then a CRC-32 over type and payload as the PNG format requires. Exactly four characters
// of type are copied.
void appendChunk(std::string& png, const char* type, const std::string& payload) {
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  };
  be32(static_cast<std::uint32_t>(payload.size()));
  const std::string body = std::string(type, 4) + payload;
  png += body;
  be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

// Each text line is a 24-pixel band whose rows 8 to 15 are black from x = 16 up to 16 pixels
// before the right edge, with everything else white. Example: width 384 and 6 lines give 144 rows
// of 385 bytes each, one filter byte plus 384 pixels.
std::string receiptPng(int widthPx, int lines) {
  const int height = lines * 24;
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0'; // no filter
    const bool bar = y % 24 >= 8 && y % 24 < 16;
    for (int x = 0; x < widthPx; ++x) raw += static_cast<char>(bar && x >= 16 && x < widthPx - 16 ? 0 : 255);
  }
  // compressBound gives the worst-case deflate size; compress then sets size to the bytes it
  // wrote, and the resize drops the unused tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::string header;
  // IHDR starts with width and height as big-endian 32-bit values, followed by the five format
  // bytes below.
  for (const auto v : {static_cast<std::uint32_t>(widthPx), static_cast<std::uint32_t>(height)})
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xff);
  header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, deflate, no interlace
  // The standard 8-byte PNG signature; the empty IEND chunk then closes the file.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", "");
  return png;
}

// pavo_terminals holds one row per address; pavo_sales holds every stored sale, return and
// collection, with the response JSON in data and the request in input, and batch stays 0 until a Z
// report claims the row; pavo_batches holds each X or Z report; pavo_scripts holds queued
// responses with their remaining uses.
PavoSimulator::PavoSimulator(SqliteDb& db, const Clock& clock) : db_(db), clock_(clock) {
  createTables(db_, "pavo_terminals",
               "CREATE TABLE IF NOT EXISTS pavo_terminals (address TEXT PRIMARY KEY, serial TEXT NOT NULL, paired INTEGER NOT NULL,"
               " lastSeenAt TEXT NOT NULL, kioskMode INTEGER NOT NULL DEFAULT 0, zNo INTEGER NOT NULL DEFAULT 0);"
               "CREATE TABLE IF NOT EXISTS pavo_sales (id INTEGER PRIMARY KEY, address TEXT NOT NULL, orderNo TEXT NOT NULL, saleNumber TEXT NOT NULL,"
               " invoiceNo TEXT NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL, input TEXT NOT NULL, at TEXT NOT NULL, batch INTEGER NOT NULL DEFAULT 0);"
               "CREATE TABLE IF NOT EXISTS pavo_batches (id INTEGER PRIMARY KEY, address TEXT NOT NULL, type TEXT NOT NULL, day TEXT NOT NULL, data TEXT NOT NULL);"
               "CREATE TABLE IF NOT EXISTS pavo_scripts (id INTEGER PRIMARY KEY, address TEXT NOT NULL, method TEXT NOT NULL, errorCode INTEGER NOT NULL,"
               " message TEXT NOT NULL, outcome TEXT NOT NULL, remaining INTEGER NOT NULL)");
}

// Date, hour and minute come from the store time zone, while seconds come from the epoch count mod
// 60 because the local value carries only minutes. The text has the form YYYY-MM-DDTHH:MM:SS, and
// createReport takes its first ten characters as the report day.
std::string PavoSimulator::now() const {
  const auto at = clock_.now();
  const auto local = toLocal(at, storeTimeZone);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count() % 60;
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02lld", local->year, local->month, local->day, local->minuteOfDay / 60,
                local->minuteOfDay % 60, static_cast<long long>(seconds));
  return out;
}

// The bytes of the address are mixed into a 32-bit hash, and its last six decimal digits follow
// "PAV86P", so an address keeps the same serial across restarts without storing it.
std::string PavoSimulator::serialOf(const std::string& address) {
  // A stable serial per address, like the ones printed on the terminals.
  std::uint32_t hash = 2166136261u;
  for (const char c : address) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char serial[24];
  std::snprintf(serial, sizeof serial, "PAV86P%06u", hash % 1000000u);
  return serial;
}

// Acts as an upsert: the first pairing inserts a row, and a repeat sets paired to 1 and refreshes
// lastSeenAt while keeping the stored serial.
std::string PavoSimulator::pair(const std::string& address) {
  const auto serial = serialOf(address);
  SqliteStatement(db_, "INSERT INTO pavo_terminals (address, serial, paired, lastSeenAt) VALUES (?, ?, 1, ?)"
                       " ON CONFLICT(address) DO UPDATE SET paired = 1, lastSeenAt = excluded.lastSeenAt")
      .bind(1, address)
      .bind(2, serial)
      .bind(3, now())
      .run();
  return serial;
}

// An unknown address reads as unpaired.
bool PavoSimulator::paired(const std::string& address) {
  SqliteStatement read(db_, "SELECT paired FROM pavo_terminals WHERE address = ?");
  read.bind(1, address);
  return read.step() && read.integer(0) == 1;
}

// An unknown address gives nulls rather than a failure.
json::object PavoSimulator::status(const std::string& address) {
  SqliteStatement read(db_, "SELECT paired, serial, lastSeenAt FROM pavo_terminals WHERE address = ?");
  read.bind(1, address);
  if (!read.step()) return {{"paired", false}, {"serial", nullptr}, {"lastSeenAt", nullptr}};
  return {{"paired", read.integer(0) == 1}, {"serial", read.text(1)}, {"lastSeenAt", read.text(2)}};
}

// Queues `times` uses of a response for one address and method. A non-zero errorCode makes call
// return that failure without running the method; a zero errorCode only passes outcome, which only
// CompleteSale reads. Several scripts for the same pair are used oldest first.
void PavoSimulator::script(const std::string& address, const std::string& method, std::int64_t errorCode, const std::string& message,
                           const std::string& outcome, std::int64_t times) {
  SqliteStatement(db_, "INSERT INTO pavo_scripts (address, method, errorCode, message, outcome, remaining) VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, address)
      .bind(2, method)
      .bind(3, errorCode)
      .bind(4, message)
      .bind(5, outcome)
      .bind(6, times)
      .run();
}

// Takes the oldest script that has uses left and counts it down; rows that reach 0 stay in the
// table but never match again. A script queued with times 2 answers the next two matching calls.
std::optional<PavoSimulator::Script> PavoSimulator::takeScript(const std::string& address, const std::string& method) {
  SqliteStatement read(db_, "SELECT id, errorCode, message, outcome FROM pavo_scripts WHERE address = ? AND method = ? AND remaining > 0 ORDER BY id LIMIT 1");
  read.bind(1, address).bind(2, method);
  if (!read.step()) return std::nullopt;
  Script script{read.integer(1), read.text(2), read.text(3)};
  SqliteStatement(db_, "UPDATE pavo_scripts SET remaining = remaining - 1 WHERE id = ?").bind(1, read.integer(0)).run();
  return script;
}

// lastSeenAt is stamped first, so a scripted failure or an unknown method still counts as contact;
// for an address with no terminal row the update changes nothing.
json::object PavoSimulator::call(const std::string& address, const std::string& method, const json::object& input) {
  SqliteStatement(db_, "UPDATE pavo_terminals SET lastSeenAt = ? WHERE address = ?").bind(1, now()).bind(2, address).run();
  // The script is consumed even when the method ignores outcome: a zero-errorCode script on Ping
  // uses up a turn with no effect.
  const auto script = takeScript(address, method);
  if (script && script->errorCode != 0) return failure(script->errorCode, script->message);
  const auto sale = objectOf(input, "Sale");
  const auto reportData = objectOf(input, "ReportData");
  std::optional<json::object> answer;
  // Handlers read the next id, insert rows and update rows in several statements, and one
  // transaction keeps them together. A failure a handler returns is an ordinary value, so the
  // transaction still completes.
  db_.transaction([&] {
    if (method == "Ping") answer = ok(json::object{{"SerialNumber", serialOf(address)}});
    else if (method == "GetDeviceInfo")
      answer = ok(json::object{{"serialNumber", serialOf(address)},
                               {"terminalSettings", json::object{{"serialNumber", serialOf(address)}, {"model", "Pavo N86"}, {"applicationVersion", "2.4.1"}}}});
    else if (method == "CompleteSale") answer = completeSale(address, sale, script ? script->outcome : "");
    else if (method == "GetSaleResult") answer = saleResult(address, sale);
    else if (method == "GetReturnableSale") answer = returnableSale(address, sale);
    else if (method == "CancelSale") answer = cancelSale(address, sale);
    else if (method == "PartialReturn") answer = partialReturn(address, sale);
    else if (method == "CurrentSale") answer = currentSale(address, sale);
    else if (method == "CreateReport") answer = createReport(address, text(input, "ReportType"));
    else if (method == "ListReports") answer = listReports(address, reportData);
    else if (method == "GetReportSummaries") answer = reportSummaries(address, reportData);
    else if (method == "EnterKioskMode" || method == "ExitKioskMode") {
      SqliteStatement(db_, "UPDATE pavo_terminals SET kioskMode = ? WHERE address = ?").bind(1, std::int64_t{method == "EnterKioskMode"}).bind(2, address).run();
      answer = ok(json::object());
    } else answer = failure(99, "Bilinmeyen işlem: " + method);
  });
  // Every branch above assigns answer, so it holds a value once the transaction returns.
  return std::move(*answer);
}

// where is spliced into the SQL as a column name, and callers pass only fixed column names. The
// earliest matching row by id wins, and its data is parsed back into the stored response object;
// the row id comes with it so callers can update the row.
std::optional<std::pair<std::int64_t, json::object>> PavoSimulator::findRecord(const std::string& address, const char* where, const std::string& value) {
  SqliteStatement read(db_, (std::string("SELECT id, data FROM pavo_sales WHERE address = ? AND ") + where + " = ? ORDER BY id LIMIT 1").c_str());
  read.bind(1, address).bind(2, value);
  if (!read.step()) return std::nullopt;
  return std::pair{read.integer(0), json::parse(read.text(1)).as_object()};
}

// Any stored record with this OrderNo for the address counts, including declined sales, returns
// and collections, so each order number is single-use per terminal.
bool PavoSimulator::orderNoUsed(const std::string& address, const std::string& orderNo) { return findRecord(address, "orderNo", orderNo).has_value(); }

// Numbers derive from the next row id computed here. completeSale computes the same id beforehand
// for its item and payment ids, and the two agree because nothing is inserted into pavo_sales
// between them within the transaction. Example for id 7: "S000007" or "IADE-000007", and invoice
// "FIS000007", "IAD000007" or "TAH000007".
std::int64_t PavoSimulator::storeRecord(const std::string& address, const std::string& orderNo, const std::string& kind, json::object& data,
                                        const json::object& input) {
  SqliteStatement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM pavo_sales");
  next.step();
  const auto id = next.integer(0);
  data["Id"] = id;
  data["OrderNo"] = orderNo;
  data["SaleNumber"] = numbered(kind == "RETURN" ? "IADE-" : "S", id);
  data["TerminalSerialNo"] = serialOf(address);
  data["IsOffline"] = false;
  data["SaleInquieryLink"] = "https://sorgu.pavo.example/satis/" + numbered("S", id);
  const char* prefix = kind == "RETURN" ? "IAD" : kind == "COLLECTION" ? "TAH" : "FIS";
  // The invoice number goes on the first document only; an empty list leaves invoiceNo empty.
  auto documents = arrayOf(data, "FinancialDocuments");
  const std::string invoiceNo = documents.empty() ? "" : numbered(prefix, id); // an unpaid sale has no document
  if (!documents.empty()) documents.at(0).as_object()["InvoiceNo"] = invoiceNo;
  data["FinancialDocuments"] = documents;
  // saleNumber and invoiceNo are copied into their own columns so findRecord can search them
  // without parsing JSON.
  SqliteStatement(db_, "INSERT INTO pavo_sales (id, address, orderNo, saleNumber, invoiceNo, kind, data, input, at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, address)
      .bind(3, orderNo)
      .bind(4, text(data, "SaleNumber"))
      .bind(5, invoiceNo)
      .bind(6, kind)
      .bind(7, json::serialize(data))
      .bind(8, json::serialize(input))
      .bind(9, now())
      .run();
  return id;
}

void PavoSimulator::updateRecord(std::int64_t id, const json::object& data) {
  SqliteStatement(db_, "UPDATE pavo_sales SET data = ? WHERE id = ?").bind(1, json::serialize(data)).bind(2, id).run();
}

// Checks run in this order and the first failure wins: OrderNo present and unused, items present,
// every tax group known, item totals summing to TotalPrice, and payments summing to TotalPrice. A
// failure here stores nothing, so the OrderNo stays free.
json::object PavoSimulator::completeSale(const std::string& address, const json::object& sale, const std::string& outcome) {
  const auto orderNo = text(sale, "OrderNo");
  if (orderNo.empty()) return failure(10, "Sipariş numarası (OrderNo) gerekli.");
  if (orderNoUsed(address, orderNo)) return failure(129, "Bu sipariş numarası daha önce kullanıldı.");
  const auto requested = arrayOf(sale, "AddedSaleItems");
  if (requested.empty()) return failure(10, "Satışta ürün yok.");
  // Reads ahead the id storeRecord will assign, so item and payment ids can embed it.
  SqliteStatement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM pavo_sales");
  next.step();
  const auto saleId = next.integer(0);

  json::array items;
  std::int64_t itemsTotal = 0;
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const auto& item = requested[i].as_object();
    const auto rate = vatRateOf(text(item, "TaxGroupCode"));
    if (rate < 0) return failure(31, "Vergi grubu tanımlı değil: " + text(item, "TaxGroupCode"));
    const auto total = minor(item, "TotalPriceAmount");
    itemsTotal += total;
    // Item ids are saleId * 100 + position, so sale 7 has items 701, 702 and so on, and
    // partialReturn matches RelatedSaleItemId against them. The returnable fields start equal to
    // the totals, and cancelSale relies on that equality to see that nothing has been returned
    // yet.
    items.push_back(json::object{{"Id", saleId * 100 + static_cast<std::int64_t>(i) + 1},
                                 {"SaleId", saleId},
                                 {"Name", text(item, "Name")},
                                 {"ItemQuantity", integer(item, "ItemQuantity")},
                                 {"ReturnableQuantity", integer(item, "ItemQuantity")},
                                 {"UnitPriceAmount", lira(minor(item, "UnitPriceAmount"))},
                                 {"GrossPriceAmount", lira(minor(item, "GrossPriceAmount"))},
                                 {"TotalPriceAmount", lira(total)},
                                 {"ReturnableAmount", lira(total)},
                                 {"TaxGroupId", rate == 20 ? 1 : rate == 10 ? 2 : 3},
                                 {"VATRate", rate}});
  }
  // Example: items of 45.00 and 5.00 sum to 5000 minor units, so TotalPrice must be 50 or 50.00;
  // the comparison is made in minor units.
  const auto total = minor(sale, "TotalPrice");
  if (itemsTotal != total) return failure(40, "Satış toplamı ürünlerin toplamıyla uyuşmuyor.");

  json::array payments;
  std::int64_t paid = 0;
  // Payment ids continue from saleId * 100 + 50 in the order listed, PaymentInformations first and
  // then ExternalPayments, so sale 7's payments are 750, 751 and so on. Only type 2 gets the card
  // block.
  auto addPayment = [&](std::int64_t mediator, std::int64_t amount) {
    const auto id = saleId * 100 + 50 + static_cast<std::int64_t>(payments.size());
    const auto type = paymentTypeOf(mediator);
    json::object payment{{"Id", id}, {"PaymentMediatorId", mediator}, {"PaymentTypeId", type}, {"OperationTypeId", 1},
                         {"StatusId", 2}, {"Amount", lira(amount)}, {"VoidableAmount", lira(amount)}};
    if (type == 2) payment["OnlinePayment"] = cardOnline(id);
    payments.push_back(std::move(payment));
    paid += amount;
  };
  for (const auto& entry : arrayOf(sale, "PaymentInformations")) addPayment(integer(entry.as_object(), "Mediator"), minor(entry.as_object(), "Amount"));
  for (const auto& entry : arrayOf(sale, "ExternalPayments")) addPayment(integer(entry.as_object(), "Mediator"), minor(entry.as_object(), "Amount"));
  // Example: cash 20.00 plus card 30.00 gives 5000, which matches TotalPrice 50.00; overpaying
  // also fails, because the sums must be equal.
  if (paid != total) return failure(41, "Ödemeler satış toplamını karşılamıyor.");

  const auto customer = objectOf(sale, "CustomerParty");
  // Without a CustomerParty the document is "Satış Fişi"; with one, IsEFaturaMerchant true gives
  // "E-Invoice" and anything else "E-Archive". partialReturn later refuses E-Invoice sales.
  const std::string documentType = customer.empty() ? "Satış Fişi" : flag(customer, "IsEFaturaMerchant") ? "E-Invoice" : "E-Archive";
  json::object data{{"StatusId", 6},
                    {"GrossPrice", lira(minor(sale, "GrossPrice"))},
                    {"TotalPrice", lira(total)},
                    {"AddedSaleItems", std::move(items)},
                    {"AddedPayments", std::move(payments)},
                    {"FinancialDocuments", json::array{json::object{{"Type", json::object{{"Name", documentType}}}}}}};
  // A scripted DECLINE or ABANDON fails one payment: the last card payment if there is one,
  // otherwise the first payment. A declined payment gets StatusId 3 and response code 51; an
  // abandoned one gets 7 and loses its card block. The sale gets status 11 or 7 and no document,
  // so it gets no invoice number.
  if (outcome == "DECLINE" || outcome == "ABANDON") {
    auto& list = data["AddedPayments"].as_array();
    auto* failed = &list.front().as_object();
    for (auto& payment : list)
      if (integer(payment.as_object(), "PaymentTypeId") == 2) failed = &payment.as_object();
    (*failed)["StatusId"] = outcome == "DECLINE" ? 3 : 7;
    (*failed)["VoidableAmount"] = 0;
    if (outcome == "DECLINE") (*failed)["OnlinePayment"] = json::object{{"ResponseCode", "51"}, {"ResponseDescription", "YETERSİZ  BAKİYE"}};
    else failed->erase("OnlinePayment");
    data["StatusId"] = outcome == "DECLINE" ? 11 : 7;
    data["FinancialDocuments"] = json::array();
  }
  // A failed sale is still stored, so its OrderNo counts as used and a retry needs a new one.
  storeRecord(address, orderNo, "SALE", data, sale);
  // Images are added only for StatusId 6 sales, and only after storing, so the stored JSON never
  // carries the base64 image.
  if (integer(data, "StatusId") == 6) addImages(data, sale, requested.size());
  return ok(data);
}

// OrderNo is preferred, and SaleNumber is used only when OrderNo is empty. Any kind and status is
// returned, including declined sales and returns.
json::object PavoSimulator::saleResult(const std::string& address, const json::object& sale) {
  auto found = !text(sale, "OrderNo").empty() ? findRecord(address, "orderNo", text(sale, "OrderNo")) : findRecord(address, "saleNumber", text(sale, "SaleNumber"));
  if (!found) return failure(1, "Satış bulunamadı.");
  return ok(found->second);
}

// Falls back to the invoice number. Only status 6 records with items qualify, so returns (status
// 10), collections (no items), and cancelled or declined sales are refused.
json::object PavoSimulator::returnableSale(const std::string& address, const json::object& sale) {
  auto found = !text(sale, "OrderNo").empty() ? findRecord(address, "orderNo", text(sale, "OrderNo")) : findRecord(address, "invoiceNo", text(sale, "InvoiceNo"));
  if (!found || integer(found->second, "StatusId") != 6 || arrayOf(found->second, "AddedSaleItems").empty()) return failure(1, "İade edilebilir satış bulunamadı.");
  return ok(found->second);
}

// The sale is found by its "Id". Cancelling is refused unless the sale has status 6, is not yet in
// a Z batch, and has had no partial return, meaning every item's returnable amount still equals
// its total. The stored record then gets zero returnable and voidable amounts and status 9.
json::object PavoSimulator::cancelSale(const std::string& address, const json::object& sale) {
  auto found = findRecord(address, "id", std::to_string(integer(sale, "Id")));
  if (!found || integer(found->second, "StatusId") != 6) return failure(1, "Satış bulunamadı.");
  // The batch id lives only in its column, not in the JSON, so it is read separately; the row
  // exists because findRecord just found it.
  SqliteStatement batch(db_, "SELECT batch FROM pavo_sales WHERE id = ?");
  batch.bind(1, found->first);
  batch.step();
  if (batch.integer(0) != 0) return failure(3, "Gün sonu (Z) alınmış satış iptal edilemez.");
  auto& data = found->second;
  for (auto& item : data["AddedSaleItems"].as_array()) {
    auto& i = item.as_object();
    if (minor(i, "ReturnableAmount") != minor(i, "TotalPriceAmount")) return failure(6, "İadesi yapılmış satış iptal edilemez.");
  }
  for (auto& item : data["AddedSaleItems"].as_array()) {
    item.as_object()["ReturnableAmount"] = 0;
    item.as_object()["ReturnableQuantity"] = 0;
  }
  for (auto& payment : data["AddedPayments"].as_array()) payment.as_object()["VoidableAmount"] = 0;
  data["StatusId"] = 9;
  data["CancelledAt"] = now();
  updateRecord(found->first, data);
  // The reply is a new cancel document with invoice "IPT" plus the sale id, and it is not stored
  // as a record of its own.
  json::object answer{{"Id", found->first},
                      {"StatusId", 9},
                      {"SaleNumber", data["SaleNumber"]},
                      {"TotalPrice", data["TotalPrice"]},
                      {"TerminalSerialNo", serialOf(address)},
                      {"FinancialDocuments", json::array{json::object{{"InvoiceNo", numbered("IPT", found->first)}, {"Type", json::object{{"Name", "İptal"}}}}}}};
  addImages(answer, sale, 2);
  return ok(answer);
}

// Reduces the original sale's returnable amounts and quantities and the matched voidable payments,
// writes them back, and stores the return as its own record with status 10, linked through
// RelatedSaleId.
json::object PavoSimulator::partialReturn(const std::string& address, const json::object& sale) {
  const auto orderNo = text(sale, "OrderNo");
  if (orderNo.empty()) return failure(10, "Sipariş numarası (OrderNo) gerekli.");
  if (orderNoUsed(address, orderNo)) return failure(129, "Bu sipariş numarası daha önce kullanıldı.");
  auto found = findRecord(address, "id", std::to_string(integer(sale, "RelatedSaleId")));
  if (!found || integer(found->second, "StatusId") != 6) return failure(1, "Satış bulunamadı.");
  auto& original = found->second;
  const auto documents = arrayOf(original, "FinancialDocuments");
  // Only the first document is checked; completeSale set its type from CustomerParty.
  if (!documents.empty() && text(objectOf(documents.front().as_object(), "Type"), "Name") == "E-Invoice")
    return failure(111, "E-Fatura ile satılan üründe kısmi iade yapılamaz.");
  const auto returned = arrayOf(sale, "AddedSaleItems");
  if (returned.empty()) return failure(10, "İade edilecek ürün yok.");
  std::int64_t total = 0;
  auto& items = original["AddedSaleItems"].as_array();
  // Every returned line is checked before updateRecord runs, so a failing line leaves the stored
  // sale unchanged even when earlier lines were already reduced in memory.
  for (const auto& entry : returned) {
    const auto& r = entry.as_object();
    json::object* item = nullptr;
    for (auto& candidate : items)
      if (integer(candidate.as_object(), "Id") == integer(r, "RelatedSaleItemId")) item = &candidate.as_object();
    if (!item) return failure(114, "İade edilen ürün satışta yok.");
    const auto amount = minor(r, "ReturnAmount");
    if (amount <= 0 || amount > minor(*item, "ReturnableAmount") || integer(r, "ItemQuantity") > integer(*item, "ReturnableQuantity"))
      return failure(115, "İade tutarı ya da miktarı iade edilebilir olanı aşıyor.");
    // Example: an item of 30.00 with quantity 3; returning 10.00 with quantity 1 leaves 20.00 and
    // 2, and returning the remaining 20.00 with quantity 1 leaves 0 with the quantity forced to 0.
    const auto left = minor(*item, "ReturnableAmount") - amount;
    (*item)["ReturnableAmount"] = lira(left);
    (*item)["ReturnableQuantity"] = left == 0 ? 0 : integer(*item, "ReturnableQuantity") - integer(r, "ItemQuantity");
    total += amount;
  }
  // Only IsVoid entries reduce the matched payment's VoidableAmount by their Amount; a
  // RelatedPaymentId that matches no payment changes nothing.
  for (const auto& entry : arrayOf(sale, "PaymentInformations")) {
    const auto& p = entry.as_object();
    if (!flag(p, "IsVoid")) continue;
    for (auto& payment : original["AddedPayments"].as_array())
      if (integer(payment.as_object(), "Id") == integer(p, "RelatedPaymentId"))
        payment.as_object()["VoidableAmount"] = lira(minor(payment.as_object(), "VoidableAmount") - minor(p, "Amount"));
  }
  updateRecord(found->first, original);
  // The request lines are echoed as given; createReport later reads their ReturnAmount for the
  // cancelled VAT figures.
  json::object data{{"StatusId", 10},
                    {"RelatedSaleId", found->first},
                    {"TotalPrice", lira(total)},
                    {"AddedSaleItems", returned},
                    {"FinancialDocuments", json::array{json::object{{"Type", json::object{{"Name", "İade Belgesi"}}}}}}};
  // After storing, data holds Id, an "IADE-" sale number and an "IAD" invoice number.
  storeRecord(address, orderNo, "RETURN", data, sale);
  addImages(data, sale, returned.size());
  return ok(data);
}

// A collection needs an unused OrderNo, non-empty InvoiceData and exactly one payment equal to
// TotalAmount. It is stored as COLLECTION without items, so createReport counts its amount and
// payment but adds no VAT row.
json::object PavoSimulator::currentSale(const std::string& address, const json::object& sale) {
  const auto orderNo = text(sale, "OrderNo");
  if (orderNo.empty()) return failure(10, "Sipariş numarası (OrderNo) gerekli.");
  if (orderNoUsed(address, orderNo)) return failure(129, "Bu sipariş numarası daha önce kullanıldı.");
  if (arrayOf(sale, "InvoiceData").empty()) return failure(50, "Cari tahsilatı için belge bilgisi gerekli.");
  const auto total = minor(sale, "TotalAmount");
  const auto payments = arrayOf(sale, "PaymentInformations");
  if (payments.size() != 1 || minor(payments.front().as_object(), "Amount") != total) return failure(41, "Ödemeler tahsilat tutarını karşılamıyor.");
  SqliteStatement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM pavo_sales");
  next.step();
  // Uses the same +50 scheme as a sale's first payment, built on the row id storeRecord assigns
  // next; VoidableAmount starts at 0.
  const auto id = next.integer(0) * 100 + 50;
  const auto mediator = integer(payments.front().as_object(), "Mediator");
  json::object payment{{"Id", id}, {"PaymentMediatorId", mediator}, {"PaymentTypeId", paymentTypeOf(mediator)}, {"OperationTypeId", 1},
                       {"StatusId", 2}, {"Amount", lira(total)}, {"VoidableAmount", 0}};
  if (mediator == 2) payment["OnlinePayment"] = cardOnline(id);
  json::object data{{"StatusId", 6},
                    {"TotalPrice", lira(total)},
                    {"CustomerAsked", flag(sale, "AskCustomer")},
                    {"AddedPayments", json::array{std::move(payment)}},
                    {"FinancialDocuments", json::array{json::object{{"Type", json::object{{"Name", "Tahsilat Makbuzu"}}}}}}};
  storeRecord(address, orderNo, "COLLECTION", data, sale);
  addImages(data, sale, 3);
  return ok(data);
}

// Sums every record of this address not yet in a Z batch, in id order. Returns add their
// TotalPrice to the cancelled total and cancelled VAT per rate, declined and abandoned sales are
// skipped, and completed (6) and cancelled (9) records count toward payment count, totals and the
// mediator, VAT and document rows, with cancelled ones also added to the cancelled figures.
json::object PavoSimulator::createReport(const std::string& address, const std::string& type) {
  if (type != "XReport" && type != "ZReport") return failure(60, "Rapor türü XReport ya da ZReport olmalı.");
  const bool z = type == "ZReport";
  std::int64_t paymentCount = 0, paymentTotal = 0, cancelledTotal = 0;
  std::string first, last;
  struct Sum {
    std::int64_t count = 0, cancelledCount = 0, amount = 0, cancelled = 0;
  };
  std::map<std::int64_t, Sum> byMediator, byRate;
  std::map<std::string, Sum> byDocument;
  SqliteStatement read(db_, "SELECT kind, data, at FROM pavo_sales WHERE address = ? AND batch = 0 ORDER BY id");
  read.bind(1, address);
  while (read.step()) {
    const auto kind = read.text(0);
    const auto data = json::parse(read.text(1)).as_object();
    const auto status = integer(data, "StatusId");
    const auto amount = minor(data, "TotalPrice");
    const auto documents = arrayOf(data, "FinancialDocuments");
    const std::string document = documents.empty() ? "" : text(objectOf(documents.front().as_object(), "Type"), "Name");
    if (kind == "RETURN") {
      cancelledTotal += amount;
      for (const auto& item : arrayOf(data, "AddedSaleItems")) byRate[integer(item.as_object(), "VATRate")].cancelled += minor(item.as_object(), "ReturnAmount");
      byDocument[document].cancelledCount += 1;
      continue;
    }
    if (status != 6 && status != 9) continue;
    // The first and last timestamps come only from counted records, so both stay null when there
    // are only returns or nothing at all.
    first = first.empty() ? read.text(2) : first;
    last = read.text(2);
    ++paymentCount;
    paymentTotal += amount;
    byDocument[document].count += 1;
    byDocument[document].amount += amount;
    for (const auto& payment : arrayOf(data, "AddedPayments")) {
      auto& sum = byMediator[integer(payment.as_object(), "PaymentMediatorId")];
      sum.count += 1;
      sum.amount += minor(payment.as_object(), "Amount");
      if (status == 9) sum.cancelled += minor(payment.as_object(), "Amount");
    }
    for (const auto& item : arrayOf(data, "AddedSaleItems")) {
      auto& sum = byRate[integer(item.as_object(), "VATRate")];
      sum.amount += minor(item.as_object(), "TotalPriceAmount");
      if (status == 9) sum.cancelled += minor(item.as_object(), "TotalPriceAmount");
    }
    if (status == 9) {
      cancelledTotal += amount;
      byDocument[document].cancelledCount += 1;
    }
  }
  json::array payments, vat, documents;
  for (const auto& [mediator, sum] : byMediator) {
    json::object row{{"PaymentType", json::object{{"Name", paymentTypeName(paymentTypeOf(mediator))}}}, {"PaymentMediator", json::object{{"Name", "Aracı " + std::to_string(mediator)}}},
                     {"Count", sum.count}, {"PaymentAmount", lira(sum.amount)}, {"CancelledPaymentAmount", lira(sum.cancelled)}};
    if (mediator == 2) row["AcquirerName"] = "Demo Bank";
    payments.push_back(std::move(row));
  }
  for (const auto& [rate, sum] : byRate) {
    // Amounts include VAT, so tax is amount * rate / (100 + rate) through roundDiv: 120.00 at 20%
    // gives 12000 * 20 / 120 = 2000 tax and a base of 10000.
    const auto tax = roundDiv(sum.amount * rate, 100 + rate);
    vat.push_back(json::object{{"VatRate", rate}, {"BaseAmount", lira(sum.amount - tax)}, {"TaxAmount", lira(tax)}, {"CancelledTaxAmount", lira(roundDiv(sum.cancelled * rate, 100 + rate))}});
  }
  for (const auto& [name, sum] : byDocument)
    documents.push_back(json::object{{"DocumentType", json::object{{"Name", name}}}, {"Count", sum.count}, {"CancelledCount", sum.cancelledCount}, {"Amount", lira(sum.amount)}});

  // X and Z reports share one batch numbering per table, independent of the terminal.
  SqliteStatement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM pavo_batches");
  next.step();
  const auto batchId = next.integer(0);
  const auto created = now();
  json::object batch{{"BatchId", batchId},
                     {"BatchType", z ? "Z" : "X"},
                     {"DifferenceIndicator", "N"},
                     {"TotalPaymentCount", paymentCount},
                     {"TotalPaymentAmount", lira(paymentTotal)},
                     {"TotalCancelledAmount", lira(cancelledTotal)},
                     {"MinumumPaymentDate", first.empty() ? json::value(nullptr) : json::value(first)},
                     {"MaximumPaymentDate", last.empty() ? json::value(nullptr) : json::value(last)},
                     {"CreateDate", created},
                     {"PaymentSummary", std::move(payments)},
                     {"VATSummary", std::move(vat)},
                     {"DocumentSummary", std::move(documents)}};
  // A Z report raises the terminal's zNo and stamps every unbatched record with this batch id, so
  // later reports start empty and cancelSale refuses those sales. An X report changes nothing, so
  // repeated X reports show the same figures.
  if (z) {
    SqliteStatement(db_, "UPDATE pavo_terminals SET zNo = zNo + 1 WHERE address = ?").bind(1, address).run();
    SqliteStatement zNo(db_, "SELECT zNo FROM pavo_terminals WHERE address = ?");
    zNo.bind(1, address);
    zNo.step();
    batch["ZReportNo"] = zNo.integer(0);
    SqliteStatement(db_, "UPDATE pavo_sales SET batch = ? WHERE address = ? AND batch = 0").bind(1, batchId).bind(2, address).run();
  }
  // day is the date part of now(), which listReports compares as text with StartDate and EndDate.
  SqliteStatement(db_, "INSERT INTO pavo_batches (id, address, type, day, data) VALUES (?, ?, ?, ?, ?)")
      .bind(1, batchId)
      .bind(2, address)
      .bind(3, z ? std::string("Z") : std::string("X"))
      .bind(4, created.substr(0, 10))
      .bind(5, json::serialize(batch))
      .run();
  return ok(json::object{{"ReportType", type}, {"BatchId", batchId}});
}

// Both dates must pass isDateText, and with YYYY-MM-DD text the string comparison gives an
// inclusive date range. An empty ReportType lists both kinds, while "X" or "Z" filters; the
// summaries are stripped from each batch.
json::object PavoSimulator::listReports(const std::string& address, const json::object& filter) {
  const auto start = text(filter, "StartDate");
  const auto end = text(filter, "EndDate");
  if (!fields::isDateText(start) || !fields::isDateText(end)) return failure(61, "Başlangıç ve bitiş tarihi YYYY-AA-GG olmalı.");
  const auto type = text(filter, "ReportType");
  SqliteStatement read(db_, "SELECT data FROM pavo_batches WHERE address = ? AND day >= ? AND day <= ? AND (? = '' OR type = ?) ORDER BY id");
  read.bind(1, address).bind(2, start).bind(3, end).bind(4, type).bind(5, type);
  json::array batches;
  while (read.step()) {
    auto batch = json::parse(read.text(0)).as_object();
    for (const char* detail : {"PaymentSummary", "VATSummary", "DocumentSummary"}) batch.erase(detail);
    batches.push_back(std::move(batch));
  }
  return ok(json::object{{"Batches", std::move(batches)}});
}

// Returns the full batch including its summaries; an unknown or missing ReportId gives an empty
// Batches list rather than a failure.
json::object PavoSimulator::reportSummaries(const std::string& address, const json::object& filter) {
  SqliteStatement read(db_, "SELECT data FROM pavo_batches WHERE address = ? AND id = ?");
  read.bind(1, address).bind(2, integer(filter, "ReportId"));
  json::array batches;
  if (read.step()) batches.push_back(json::parse(read.text(0)));
  return ok(json::object{{"Batches", std::move(batches)}});
}

} // namespace kuvel::devhub
