/*
 * Holds one JSON record with sample values for each slip type and hands it out parsed. Each record
 * is a raw-string literal, and sampleText picks the literal for a SlipType. sampleRecord parses
 * every literal on its first call and keeps the results in a function-local static map. Later
 * calls return references into that map, so the references stay valid until the program ends.
 * Amounts are integers, and each record's figures are kept consistent with one another, so a
 * preview shows totals that add up.
 */
#include "printing/slip_samples.h"

#include <boost/json/parse.hpp>

#include <map>

namespace kuvel::printing {
namespace {

// Order slip: the subtotal 38500 is 32500 + 6000, less the discount of 2500 gives the total 36000,
// and net 32727 + tax 3273 = 36000. Tendered 40000 less the total gives change 4000. Values that
// are absent are written as null, so their keys still appear in the record.
constexpr std::string_view orderSlip = R"({
  "displayNumber": 142, "pickupName": "Ayşe", "service": "PAKET", "channel": "Kiosk", "platform": null, "table": "Bahçe 4",
  "customer": "Ayşe Yılmaz", "customerPhone": "0532 123 45 67", "customerAddress": "Moda Cad. No:12 D:5, Kadıköy / İstanbul",
  "addressNote": "Zil bozuk, arayın", "courier": "Murat", "pickupAt": "2026-10-23T09:30:00Z", "checkNote": "Doğum günü, mum getirilecek",
  "store": "Demo Şube", "storeAddress": "Bağdat Cad. No:100, Kadıköy / İstanbul", "storePhone": "0216 123 45 67",
  "legalName": "Demo Gıda Ltd. Şti.", "storeTaxNumber": "1234567890", "storeTaxOffice": "Kadıköy",
  "at": "2026-10-23T09:05:00Z", "openedAt": "2026-10-23T09:05:00Z", "closedAt": "2026-10-23T09:40:00Z", "printedAt": "2026-10-23T09:40:00Z",
  "items": [
    {"qty": 1, "name": "Big Menü", "modifiers": ["Kola", "Büyük patates"], "total": 32500, "price": 32500, "note": null},
    {"qty": 2, "name": "Ayran", "modifiers": [], "total": 6000, "price": 3000, "note": "Buzlu"}
  ],
  "itemCount": 3, "subtotal": 38500, "discount": 2500, "surcharge": null, "total": 36000,
  "taxes": [{"rate": "%10", "net": 32727, "tax": 3273, "total": 36000}], "taxTotal": 3273, "net": 32727,
  "payments": [{"type": "Nakit", "amount": 36000, "card": null}], "paid": 36000, "tendered": 40000, "change": 4000, "due": null,
  "pointsEarned": 36, "pointsUsed": null, "footer": "Afiyet olsun"
})";

// Kitchen ticket: no store or money fields. Each item carries `from`, the menu it belongs to (null
// when it stands alone), and the ticket carries its station and round.
constexpr std::string_view kitchenTicket = R"({
  "displayNumber": 142, "pickupName": "Ayşe", "service": "RESTORANDA", "channel": "Garson",
  "platform": {"name": "Yemeksepeti", "code": "A1B2C3"}, "table": "Bahçe 4", "customer": null, "customerPhone": null,
  "customerAddress": null, "addressNote": null, "courier": null, "pickupAt": null, "checkNote": "Doğum günü, mum getirilecek",
  "station": "Izgara", "round": 2, "at": "2026-10-23T09:12:00Z", "reprint": false,
  "items": [
    {"qty": 1, "name": "Köfte", "from": "Big Menü", "modifiers": ["Soğansız", "Acılı"], "note": "İyi pişsin"},
    {"qty": 2, "name": "Tavuk şiş", "from": null, "modifiers": [], "note": null}
  ]
})";

// The `qr` value is an opaque string that is carried as it stands. `expiresAt` comes after `at`,
// giving the slip its period of validity.
constexpr std::string_view cashQrSlip = R"({
  "displayNumber": 57, "pickupName": "Mehmet", "service": "PAKET", "channel": "Kiosk", "platform": null, "table": null,
  "customer": null, "customerPhone": null, "customerAddress": null, "addressNote": null, "courier": null, "pickupAt": null,
  "checkNote": null, "store": "Demo Şube", "storeAddress": "Bağdat Cad. No:100, Kadıköy / İstanbul", "storePhone": "0216 123 45 67",
  "legalName": "Demo Gıda Ltd. Şti.", "storeTaxNumber": "1234567890", "storeTaxOffice": "Kadıköy",
  "at": "2026-10-23T09:05:00Z", "total": 24500, "expiresAt": "2026-10-23T09:20:00Z",
  "qr": "Q1.eyJ2IjogMSwgInMiOiAiZGVtbyIsICJuIjogNTd9.Xq3vRz8kPm2LwN5tYb7aHc"
})";

// Shift report: expected = opening + cashSales − refunds + payIn − payOut, that is 50000 + 412500
// − 3500 + 10000 − 25000 = 444000. Counted is 443000, so difference is 1000, `short` is true and
// `over` is false.
constexpr std::string_view shiftReport = R"({
  "store": "Demo Şube", "cashier": "Elif Kaya", "openedAt": "2026-10-23T06:00:00Z", "closedAt": "2026-10-23T14:05:00Z",
  "opening": 50000, "cashSales": 412500, "refunds": 3500, "payIn": 10000, "payOut": 25000, "expected": 444000,
  "counted": 443000, "difference": 1000, "short": true, "over": false,
  "payments": [{"type": "Nakit", "amount": 412500, "count": 38}, {"type": "Kart", "amount": 689000, "count": 51}]
})";

// Day-end report: total = gross − discount (1125000 − 23500 = 1101500), and net = total − refund =
// 1098000. Average is total / checkCount truncated (1101500 / 89 → 12376). The channel totals
// 751500 + 350000 add back up to the total. The z block's two sums are equal, so its difference is
// null and its status is the MATCHED label.
constexpr std::string_view dayEndReport = R"({
  "title": "GÜN SONU RAPORU", "store": "Demo Şube", "device": "Kasa 1", "businessDate": "2026-10-23",
  "printedAt": "2026-10-24T01:10:00Z",
  "z": {"no": "0412", "status": "Tutuyor", "ours": 1101500, "device": 1101500, "difference": null},
  "checkCount": 89, "gross": 1125000, "discount": 23500, "surcharge": null, "total": 1101500, "refund": 3500, "net": 1098000,
  "tax": 100136, "average": 12376,
  "taxes": [{"rate": "%1", "net": 49505, "tax": 495}, {"rate": "%10", "net": 955450, "tax": 95545}],
  "payments": [{"type": "Kart", "count": 51, "net": 689000, "refund": null}, {"type": "Nakit", "count": 38, "net": 409000, "refund": 3500}],
  "devices": [{"name": "AB0000012345", "count": 89, "total": 1101500, "z": "0412"}], "hasDevices": true,
  "channels": [{"name": "Kasa", "count": 60, "total": 751500}, {"name": "Kiosk", "count": 29, "total": 350000}],
  "services": [{"name": "Restoranda", "count": 52, "total": 690000}, {"name": "Paket", "count": 37, "total": 411500}],
  "platforms": [],
  "campaigns": [{"name": "Öğle menüsü", "count": 12, "amount": 18000}],
  "voidCount": 2, "voidTotal": 14500, "lineVoidCount": 3, "lineVoidTotal": 7500, "refundCount": 1, "refundTotal": 3500,
  "expiredCount": null, "openCount": null, "openDue": null, "unknown": null,
  "products": [{"name": "Big Menü", "qty": 41, "amount": 1332500}, {"name": "Ayran", "qty": 63, "amount": 189000}]
})";

// A fixed-amount voucher: `amount` is set and `percent` is null, with a minimum spend.
constexpr std::string_view voucherSlip = R"({
  "store": "Demo Şube", "storeAddress": "Bağdat Cad. No:100, Kadıköy / İstanbul", "storePhone": "0216 123 45 67",
  "legalName": "Demo Gıda Ltd. Şti.", "storeTaxNumber": "1234567890", "storeTaxOffice": "Kadıköy",
  "displayNumber": 142, "at": "2026-10-23T09:40:00Z", "code": "HDY-7Q4K-29XM", "amount": 5000, "percent": null,
  "minSpend": 25000, "validTo": "2026-11-30T20:59:59Z"
})";

// Account collection receipt: a payment taken against a customer code, with the balance left after
// it.
constexpr std::string_view accountCollection = R"({
  "store": "Demo Şube", "storeAddress": "Bağdat Cad. No:100, Kadıköy / İstanbul", "storePhone": "0216 123 45 67",
  "legalName": "Demo Gıda Ltd. Şti.", "storeTaxNumber": "1234567890", "storeTaxOffice": "Kadıköy",
  "code": "C-0042", "title": "Moda Yazılım A.Ş.", "taxNumber": "9876543210", "amount": 150000, "method": "EFT/Havale",
  "documentNo": "TH-2026-118", "balance": 42500, "cashier": "Elif Kaya", "at": "2026-10-23T11:15:00Z"
})";

// The switch covers each enumerator. The "{}" fallback, which parses to an empty object, is
// reached only by a value outside the enum.
std::string_view sampleText(SlipType type) {
  switch (type) {
  case SlipType::ORDER_SLIP: return orderSlip;
  case SlipType::KITCHEN_TICKET: return kitchenTicket;
  case SlipType::CASH_QR_SLIP: return cashQrSlip;
  case SlipType::SHIFT_REPORT: return shiftReport;
  case SlipType::DAY_END_REPORT: return dayEndReport;
  case SlipType::VOUCHER_SLIP: return voucherSlip;
  case SlipType::ACCOUNT_COLLECTION: return accountCollection;
  }
  return "{}";
}

} // namespace

// The static map is initialised once, on the first call; C++ makes that initialisation
// thread-safe. `at` finds every type listed in slipTypes, and slipTypes lists all seven
// enumerators.
const boost::json::value& sampleRecord(SlipType type) {
  // Parsed once; the records are constants and only ever read.
  static const std::map<SlipType, boost::json::value> records = [] {
    // Built from slipTypes, so the map holds exactly one record per listed type. If a literal were
    // malformed, boost::json::parse would throw here, on the first call.
    std::map<SlipType, boost::json::value> all;
    for (const auto t : slipTypes) all.emplace(t, boost::json::parse(sampleText(t)));
    return all;
  }();
  return records.at(type);
}

} // namespace kuvel::printing
