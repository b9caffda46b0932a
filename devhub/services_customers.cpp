/*
 * Keeps customers as validated JSON documents, with loyalty points and order count in separate
 * columns and a customer_phones table keyed by phoneKey for lookup. GET goes to find, which looks
 * up by phone or searches names. POST goes to save, which validates with readCustomer, upserts
 * with storeCustomer and answers the stored row read back. Demo customers are added only when the
 * constructor's createTables call returns true.
 */
#include "devhub/services_customers.h"

#include "base/turkish_text.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cctype>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// This caps the text search only; a phone lookup answers every match.
constexpr int kMaxFound = 20;

json::value orNull(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

// The customer as the devices send it, every limit checked; the failure's message otherwise.
json::object readCustomer(BodyFields& fields) {
  // Each check records its failure in fields and still yields a value, so the whole body is
  // checked in one pass and this object is used only when fields.ok() holds.
  json::object customer;
  customer["id"] = fields.text("id", 1, 64, Trim::no, "Müşteri numarası geçersiz");
  customer["fullName"] = fields.text("fullName", 2, 120, Trim::yes, "Ad soyad 2–120 karakter olmalı");
  customer["phone"] = fields.text("phone", 7, 20, Trim::yes, "Telefon 7–20 karakter olmalı");
  json::array otherPhones;
  // A missing list gives no extra phones. Each entry must be a string of at most 20 characters;
  // blank ones are dropped and the rest are kept trimmed.
  if (const auto* list = fields.member("otherPhones")) {
    fields.require(list->is_array() && list->get_array().size() <= 5, "En çok 5 ek telefon girilebilir");
    if (list->is_array())
      for (const auto& phone : list->get_array()) {
        // fits guards get_string, which a non-string entry must not reach.
        const bool fits = phone.is_string() && characterCount(phone.get_string()) <= 20;
        fields.require(fits, "Ek telefonlar en çok 20 karakter olmalı");
        if (fits && !trimmed(phone.get_string()).empty()) otherPhones.emplace_back(trimmed(phone.get_string()));
      }
  }
  customer["otherPhones"] = std::move(otherPhones);
  customer["email"] = orNull(fields.optionalEmail("email", "E-posta adresi geçersiz"));
  json::array addresses;
  // At most 10 addresses are allowed. Each is checked through its own BodyFields, and include()
  // copies that object's failures into fields.
  if (const auto* list = fields.member("addresses")) {
    fields.require(list->is_array() && list->get_array().size() <= 10, "En çok 10 adres girilebilir");
    if (list->is_array())
      for (const auto& entry : list->get_array()) {
        BodyFields address(entry, "Adres geçersiz");
        json::object kept;
        kept["id"] = address.text("id", 1, 64, Trim::no, "Adres numarası geçersiz");
        kept["label"] = orNull(address.optionalText("label", 0, 30, Trim::yes, "Adres etiketi en çok 30 karakter olmalı"));
        kept["line"] = address.text("line", 3, 300, Trim::yes, "Adres 3–300 karakter olmalı");
        kept["district"] = orNull(address.optionalText("district", 0, 80, Trim::yes, "İlçe en çok 80 karakter olmalı"));
        kept["city"] = orNull(address.optionalText("city", 0, 80, Trim::yes, "İl en çok 80 karakter olmalı"));
        kept["directions"] = orNull(address.optionalText("directions", 0, 300, Trim::yes, "Tarif en çok 300 karakter olmalı"));
        fields.include(address);
        addresses.push_back(std::move(kept));
      }
  }
  customer["addresses"] = std::move(addresses);
  // Billing stays null when absent. sendTo and eInvoiceRegistered are added only when sent, so
  // stored billing may lack those keys rather than hold null.
  json::value billing = nullptr;
  if (const auto* given = fields.member("billing")) {
    BodyFields bill(*given, "Fatura bilgisi geçersiz");
    json::object kept;
    kept["kind"] = bill.oneOf("kind", {"INDIVIDUAL", "COMPANY"}, "Fatura türü şahıs ya da şirket olmalı");
    const auto taxNumber = bill.text("taxNumber", 10, 11, Trim::yes, "Vergi / T.C. kimlik numarası 10 ya da 11 rakam olmalı");
    // The tax number, already 10 or 11 characters after trimming, must be all digits.
    bill.require(std::all_of(taxNumber.begin(), taxNumber.end(), [](unsigned char c) { return std::isdigit(c); }),
                 "Vergi / T.C. kimlik numarası 10 ya da 11 rakam olmalı");
    kept["taxNumber"] = taxNumber;
    kept["taxOffice"] = orNull(bill.optionalText("taxOffice", 0, 80, Trim::yes, "Vergi dairesi en çok 80 karakter olmalı"));
    kept["title"] = bill.text("title", 2, 200, Trim::yes, "Fatura unvanı 2–200 karakter olmalı");
    kept["address"] = orNull(bill.optionalText("address", 0, 400, Trim::yes, "Fatura adresi en çok 400 karakter olmalı"));
    kept["city"] = orNull(bill.optionalText("city", 0, 80, Trim::yes, "İl en çok 80 karakter olmalı"));
    kept["district"] = orNull(bill.optionalText("district", 0, 80, Trim::yes, "İlçe en çok 80 karakter olmalı"));
    kept["email"] = orNull(bill.optionalEmail("email", "Fatura e-posta adresi geçersiz"));
    kept["phone"] = orNull(bill.optionalText("phone", 0, 20, Trim::yes, "Fatura telefonu en çok 20 karakter olmalı"));
    if (bill.member("sendTo")) kept["sendTo"] = bill.oneOf("sendTo", {"EMAIL", "SMS"}, "Gönderim e-posta ya da SMS olmalı");
    if (const auto registered = bill.optionalBoolean("eInvoiceRegistered", "e-Fatura kaydı evet/hayır olmalı")) kept["eInvoiceRegistered"] = *registered;
    kept["eInvoiceAlias"] = orNull(bill.optionalText("eInvoiceAlias", 0, 200, Trim::yes, "e-Fatura etiketi en çok 200 karakter olmalı"));
    fields.include(bill);
    billing = std::move(kept);
  }
  customer["billing"] = std::move(billing);
  customer["notes"] = orNull(fields.optionalText("notes", 0, 500, Trim::yes, "Not en çok 500 karakter olmalı"));
  // A missing consent is stored as false.
  customer["marketingConsent"] = fields.optionalBoolean("marketingConsent", "Kampanya izni evet/hayır olmalı").value_or(false);
  return customer;
}

// Upserts in one transaction. On conflict only fullName and json change, so an existing customer
// keeps its loyaltyPoints and orderCount, and the values passed here apply only to a new row. The
// phone keys are then rebuilt from the main and other phones.
void storeCustomer(SqliteDb& db, const json::object& customer, std::int64_t loyaltyPoints, std::int64_t orderCount) {
  const std::string id(customer.at("id").get_string());
  db.transaction([&] {
    SqliteStatement(db, "INSERT INTO customers (id, fullName, json, loyaltyPoints, orderCount) VALUES (?, ?, ?, ?, ?)"
                        " ON CONFLICT (id) DO UPDATE SET fullName = excluded.fullName, json = excluded.json")
        .bind(1, id)
        .bind(2, std::string(customer.at("fullName").get_string()))
        .bind(3, json::serialize(customer))
        .bind(4, loyaltyPoints)
        .bind(5, orderCount)
        .run();
    // Deleting first drops the keys of numbers the update removed.
    SqliteStatement(db, "DELETE FROM customer_phones WHERE customerId = ?").bind(1, id).run();
    // OR IGNORE lets two numbers with the same key, such as one written with a leading 0 and one
    // without, share the single row the primary key allows.
    SqliteStatement add(db, "INSERT OR IGNORE INTO customer_phones (customerId, phoneKey) VALUES (?, ?)");
    add.bind(1, id).bind(2, phoneKey(customer.at("phone").get_string())).run();
    for (const auto& other : customer.at("otherPhones").get_array()) add.bind(1, id).bind(2, phoneKey(other.get_string())).run();
  });
}

// The demo customers with ids ending c04 and c07 are the ones the demo accounts' customerId fields
// name, and their billing tax numbers match those accounts.
void addDemoCustomers(SqliteDb& db) {
  struct Demo {
    const char* json;
    std::int64_t points;
    std::int64_t orders;
  };
  static constexpr Demo demo[] = {
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c01","fullName":"Ayşe Yılmaz","phone":"+905321234567","otherPhones":[],"email":"ayse.yilmaz@example.com.tr",
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d01","label":"Ev","line":"Bağdat Caddesi No: 112 D: 5","district":"Kadıköy","city":"İstanbul","directions":"Eczanenin üstü"}],
          "billing":null,"notes":"Çayı açık sever","marketingConsent":true})", 340, 12},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c02","fullName":"Mehmet Demir","phone":"+905339876543","otherPhones":["+902165554433"],"email":null,
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d02","label":"Ev","line":"Moda Caddesi No: 45 D: 3","district":"Kadıköy","city":"İstanbul","directions":null},
                       {"id":"0192f5a0-de30-7000-8000-000000000d03","label":"İş","line":"Rıhtım Caddesi No: 20 Kat: 4","district":"Kadıköy","city":"İstanbul","directions":"Danışmaya bırakın"}],
          "billing":{"kind":"INDIVIDUAL","taxNumber":"10000000146","taxOffice":null,"title":"Mehmet Demir","address":"Moda Caddesi No: 45 D: 3","city":"İstanbul","district":"Kadıköy","email":"mehmet.demir@example.com.tr","phone":null,"sendTo":"EMAIL","eInvoiceAlias":null},
          "notes":null,"marketingConsent":false})", 85, 4},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c03","fullName":"Zeynep Kaya","phone":"+905441112233","otherPhones":[],"email":null,
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d04","label":"Ev","line":"Şair Nefi Sokak No: 7 D: 2","district":"Kadıköy","city":"İstanbul","directions":"Yeşil kapı"}],
          "billing":null,"notes":"Alerji: fıstık","marketingConsent":true})", 1200, 31},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c04","fullName":"Mustafa Şahin","phone":"+905052223344","otherPhones":[],"email":"muhasebe@sahinmimarlik.com.tr",
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d05","label":"İş","line":"Kuşdili Caddesi No: 18 Kat: 2","district":"Kadıköy","city":"İstanbul","directions":null}],
          "billing":{"kind":"COMPANY","taxNumber":"1234567890","taxOffice":"Kadıköy","title":"Şahin Mimarlık Ltd. Şti.","address":"Kuşdili Caddesi No: 18 Kat: 2","city":"İstanbul","district":"Kadıköy","email":"muhasebe@sahinmimarlik.com.tr","phone":"+902163334455","sendTo":"EMAIL","eInvoiceRegistered":true,"eInvoiceAlias":"urn:mail:defaultpk@sahinmimarlik.com.tr"},
          "notes":"Öğle siparişleri cari hesaba","marketingConsent":false})", 0, 46},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c05","fullName":"Elif Çelik","phone":"+905467778899","otherPhones":[],"email":null,"addresses":[],
          "billing":null,"notes":null,"marketingConsent":false})", 20, 1},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c06","fullName":"Can Öztürk","phone":"+905384445566","otherPhones":["+905384445567"],"email":"can.ozturk@example.com.tr",
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d06","label":"Ev","line":"Fenerbahçe Mahallesi Kalamış Caddesi No: 3","district":"Kadıköy","city":"İstanbul","directions":"Zile iki kez basın"}],
          "billing":null,"notes":null,"marketingConsent":true})", 560, 18},
      {R"({"id":"0192f5a0-de30-7000-8000-000000000c07","fullName":"Deniz Arslan","phone":"+905301239876","otherPhones":[],"email":null,
          "addresses":[{"id":"0192f5a0-de30-7000-8000-000000000d07","label":"Ev","line":"Caferağa Mahallesi Dumlupınar Sokak No: 9","district":"Kadıköy","city":"İstanbul","directions":null}],
          "billing":{"kind":"COMPANY","taxNumber":"9876543217","taxOffice":"Göztepe","title":"Arslan Gıda San. ve Tic. A.Ş.","address":null,"city":"İstanbul","district":"Kadıköy","email":"fatura@arslangida.com.tr","phone":null,"sendTo":"EMAIL","eInvoiceAlias":null},
          "notes":null,"marketingConsent":false})", 0, 7},
  };
  for (const auto& d : demo) storeCustomer(db, json::parse(d.json).as_object(), d.points, d.orders);
}

// Each row's stored JSON, with loyaltyPoints and orderCount laid over it from their columns, in
// the select's order.
json::array customersOf(SqliteStatement& read) {
  json::array found;
  while (read.step()) {
    auto customer = json::parse(read.text(0)).as_object();
    customer["loyaltyPoints"] = read.integer(1);
    customer["orderCount"] = read.integer(2);
    found.push_back(std::move(customer));
  }
  return found;
}

} // namespace

// Keeps only the digits and, past ten, the last ten, so country code and trunk prefix drop out:
// "+90 532 123 45 67" gives 905321234567 and then 5321234567, as does "0532 123 45 67". Shorter
// numbers are kept whole, and text with no digits gives an empty key.
std::string phoneKey(std::string_view phone) {
  std::string digits;
  for (const char c : phone)
    if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  return digits.size() > 10 ? digits.substr(digits.size() - 10) : digits;
}

// storeCustomer opens its own transaction, so seeding runs after the table transaction has ended
// rather than inside it.
CustomersArea::CustomersArea(HubStore& store) : db_(store.db()) {
  bool made = false;
  db_.transaction([&] {
    made = createTables(db_, "customers",
                        "CREATE TABLE IF NOT EXISTS customers (id TEXT PRIMARY KEY, fullName TEXT NOT NULL, json TEXT NOT NULL,"
                        " loyaltyPoints INTEGER NOT NULL, orderCount INTEGER NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS customer_phones (customerId TEXT NOT NULL, phoneKey TEXT NOT NULL, PRIMARY KEY (customerId, phoneKey));"
                        "CREATE INDEX IF NOT EXISTS customer_phones_key ON customer_phones (phoneKey)");
  });
  if (made) addDemoCustomers(db_);
}

// Only /v1/customers is answered here; the device is not used.
std::optional<ServerResponse> CustomersArea::answer(const Device&, const ServerRequest& request, const json::value& body) {
  if (pathOf(request.target) != "/v1/customers") return std::nullopt;
  if (request.method == "GET") return find(request);
  if (request.method == "POST") return save(body);
  return std::nullopt;
}

// A phone parameter takes precedence over q. It is refused above 20 characters or when it has no
// digits. Otherwise its key is matched against every number of every customer, in name order and
// with no cap.
ServerResponse CustomersArea::find(const ServerRequest& request) {
  const auto phone = queryValue(request.target, "phone");
  const auto q = queryValue(request.target, "q");
  if (phone) {
    const auto key = phoneKey(*phone);
    if (characterCount(*phone) > 20 || key.empty()) return refusal(400, "BAD_REQUEST", "Telefon numarası geçersiz");
    SqliteStatement read(db_, "SELECT json, loyaltyPoints, orderCount FROM customers WHERE id IN (SELECT customerId FROM customer_phones WHERE phoneKey = ?) ORDER BY fullName");
    read.bind(1, key);
    return jsonAnswer(200, json::object{{"customers", customersOf(read)}});
  }
  // q must be present; an empty q matches every customer, up to 20.
  if (!q || characterCount(*q) > 80) return refusal(400, "BAD_REQUEST", "Aramak için telefon ya da en çok 80 karakterlik bir metin yazın");
  const auto needle = turkishLower(trimmed(*q));
  json::array found;
  SqliteStatement read(db_, "SELECT json, loyaltyPoints, orderCount FROM customers ORDER BY fullName");
  for (auto& customer : customersOf(read)) {
    const auto& record = customer.as_object();
    // The name is lowercased but the phone is compared as stored, so "5321234567" finds
    // "+905321234567" while "532 123 45 67" does not.
    const std::string haystack = turkishLower(record.at("fullName").as_string()) + " " + std::string(record.at("phone").as_string());
    if (needle.empty() || haystack.find(needle) != std::string::npos) found.push_back(std::move(customer));
    // This is checked after adding, so at most kMaxFound customers are answered.
    if (found.size() >= kMaxFound) break;
  }
  return jsonAnswer(200, json::object{{"customers", std::move(found)}});
}

// The client supplies the id, so posting an existing id updates that customer. Reading the row
// back answers its kept points and order count, which are zero only for a new customer.
ServerResponse CustomersArea::save(const json::value& body) {
  BodyFields fields(body);
  auto customer = readCustomer(fields);
  if (!fields.ok()) return fields.refusal();
  storeCustomer(db_, customer, 0, 0);
  SqliteStatement read(db_, "SELECT json, loyaltyPoints, orderCount FROM customers WHERE id = ?");
  read.bind(1, std::string(customer.at("id").get_string()));
  return jsonAnswer(200, json::object{{"customer", customersOf(read).at(0)}});
}

} // namespace kuvel::devhub
