/*
 * Builds the demo café's catalogue in memory and serialises it into a package. demoCatalog first
 * fills the Catalog's fixed fields. It then hands a CatalogBuilder the catalogue and the brand
 * price layer, and runs products, groups and categories through it, so each entry gets an
 * identifier from its enum or literal number. The price layers, menus, campaigns and upsells
 * follow, and indexCatalog comes last. demoCatalogBody and demoCatalogPackage each build a fresh
 * catalogue and write it out; the package adds a SHA-256 hash of the exact body bytes.
 */
#include "devhub/demo_catalog.h"

#include "base/digest.h"
#include "base/instant.h"
#include "catalog/catalog_builder.h"
#include "catalog/catalog_write.h"

#include <boost/json.hpp>

namespace kuvel::devhub {
namespace json = boost::json;
using namespace demo;
namespace {

constexpr std::string_view idPrefix = "0192f5a0-de30-7000-8000-";
// Parsed once in demoCatalog and used as the start of the tax rates, both price layers and every
// campaign.
constexpr std::string_view since = "2020-01-01T00:00:00Z";

// Products; identifiers are the builder's id(number).
enum : int {
  // Each row counts up from its first value: Menemen is 102, SucukluYumurta 103 and Simit 104. The
  // header's fixed product ids end in these numbers (menemenId in 102, latteId in 143), so
  // renumbering a row breaks them.
  SerpmeKahvalti = 101, Menemen, SucukluYumurta, Simit, PeynirliGozleme,
  KasarliTost = 111, KarisikTost, SucukluTost, AyvalikTostu,
  IzgaraKofte = 121, TavukSis, AdanaKebap, MercimekCorbasi, Manti,
  Kunefe = 131, Sutlac, Baklava, Kazandibi,
  TurkKahvesi = 141, Cay, Latte, Americano, Sahlep, BitkiCayi,
  Ayran = 151, Limonata, PortakalSuyu, Kola, MadenSuyu,
  KahvePaketi = 161, LokumKutusu,
  TostMenu = 171, KofteMenu
};
// Option groups.
enum : int {
  // Option groups run from 201 upwards in one sequence. Option lines use literal numbers 301 to
  // 351, apart from the product, group, category, campaign and menu ranges.
  KahvaltiYumurta = 201, MenemenMalzeme, MenemenEkstra, TostSos, TostEkstra, KarisikMalzeme, Garnitur, YemekYani,
  MantiSos, KunefeYani, Seker, CayBoy, KahveBoy, SutSecimi, Surup, TostMenuTost, TostMenuIcecek, KofteMenuKofte,
  KofteMenuCorba, KofteMenuIcecek
};
// Categories, campaigns, stations and menus.
enum : int {
  MenulerCategory = 401, KahvaltiCategory, TostlarCategory, AnaYemeklerCategory, TatlilarCategory, SicakCategory,
  SogukCategory, PaketCategory
};
enum : int { IkindiKahvesi = 501, KunefeCay, Harcama750Sutlac, Harcama1000Cek };
enum : int { KahvaltiMenu = 701, GunBoyuMenu };

// Both menus are sold on all five channels listed here.
const std::vector<Channel> everyChannel{Channel::KIOSK, Channel::POS, Channel::WAITER, Channel::QR_TABLE,
                                        Channel::DELIVERY_PLATFORM};

void products(CatalogBuilder& b) {
  const std::string mutfak = "MUTFAK", bar = "BAR", tatli = "TATLI";
  // Combos carry no station (std::nullopt) and consist of their choice groups. Each choice in
  // those groups names the product it stands for.
  b.product(TostMenu, "TOST_MENU", "Tost Menü", 20000, std::nullopt, {TostMenuTost, TostMenuIcecek}, ProductType::COMBO)
      .description = "Tost ve içecek";
  b.product(KofteMenu, "KOFTE_MENU", "Köfte Menü", 42000, std::nullopt, {KofteMenuKofte, KofteMenuCorba, KofteMenuIcecek},
            ProductType::COMBO)
      .description = "Izgara köfte, mercimek çorbası ve içecek";

  // Prices are in minor units of the catalogue's TRY currency, so 65000 is 650.00 lira. The
  // station strings are route keys, which stationRoutes in demoCatalog maps to station ids.
  auto& serpme = b.product(SerpmeKahvalti, "SERPME_KAHVALTI", "Serpme Kahvaltı", 65000, mutfak, {KahvaltiYumurta});
  serpme.description = "Beyaz peynir, kaşar, zeytin, domates, salatalık, bal, kaymak, reçel, tereyağı, yumurta ve simit";
  serpme.allergens = {"MILK", "EGG", "GLUTEN", "SESAME"};
  b.product(Menemen, "MENEMEN", "Menemen", 22000, mutfak, {MenemenMalzeme, MenemenEkstra}).allergens = {"EGG"};
  b.product(SucukluYumurta, "SUCUKLU_YUMURTA", "Sucuklu Yumurta", 24000, mutfak).allergens = {"EGG"};
  b.product(Simit, "SIMIT", "Simit", 2500, mutfak).allergens = {"GLUTEN", "SESAME"};
  b.product(PeynirliGozleme, "PEYNIRLI_GOZLEME", "Peynirli Gözleme", 18000, mutfak).allergens = {"GLUTEN", "MILK"};

  b.product(KasarliTost, "KASARLI_TOST", "Kaşarlı Tost", 15000, mutfak, {TostSos, TostEkstra}).allergens = {"GLUTEN", "MILK"};
  b.product(KarisikTost, "KARISIK_TOST", "Karışık Tost", 18000, mutfak, {KarisikMalzeme, TostSos, TostEkstra}).allergens = {
      "GLUTEN", "MILK"};
  b.product(SucukluTost, "SUCUKLU_TOST", "Sucuklu Tost", 17000, mutfak, {TostSos, TostEkstra}).allergens = {"GLUTEN"};
  b.product(AyvalikTostu, "AYVALIK_TOSTU", "Ayvalık Tostu", 22000, mutfak, {TostSos, TostEkstra}).allergens = {"GLUTEN", "MILK"};

  b.product(IzgaraKofte, "IZGARA_KOFTE", "Izgara Köfte", 34000, mutfak, {Garnitur, YemekYani});
  b.product(TavukSis, "TAVUK_SIS", "Tavuk Şiş", 30000, mutfak, {Garnitur, YemekYani});
  b.product(AdanaKebap, "ADANA_KEBAP", "Adana Kebap", 38000, mutfak, {Garnitur, YemekYani});
  b.product(MercimekCorbasi, "MERCIMEK_CORBASI", "Mercimek Çorbası", 11000, mutfak);
  b.product(Manti, "MANTI", "Mantı", 28000, mutfak, {MantiSos}).allergens = {"GLUTEN", "MILK", "EGG"};

  b.product(Kunefe, "KUNEFE", "Künefe", 19000, tatli, {KunefeYani}).allergens = {"GLUTEN", "MILK", "NUTS"};
  b.product(Sutlac, "SUTLAC", "Sütlaç", 11000, tatli).allergens = {"MILK"};
  b.product(Baklava, "BAKLAVA", "Fıstıklı Baklava", 18000, tatli).allergens = {"GLUTEN", "NUTS"};
  b.product(Kazandibi, "KAZANDIBI", "Kazandibi", 11000, tatli).allergens = {"MILK"};

  b.product(TurkKahvesi, "TURK_KAHVESI", "Türk Kahvesi", 8000, bar, {Seker});
  b.product(Cay, "CAY", "Çay", 2500, bar, {CayBoy});
  b.product(Latte, "LATTE", "Latte", 11000, bar, {KahveBoy, SutSecimi, Surup}).allergens = {"MILK"};
  b.product(Americano, "AMERICANO", "Americano", 10000, bar, {KahveBoy});
  b.product(Sahlep, "SAHLEP", "Sahlep", 10000, bar).allergens = {"MILK"};
  b.product(BitkiCayi, "BITKI_CAYI", "Bitki Çayı", 6000, bar);

  b.product(Ayran, "AYRAN", "Ayran", 4000, bar).allergens = {"MILK"};
  b.product(Limonata, "LIMONATA", "Limonata", 7500, bar);
  b.product(PortakalSuyu, "PORTAKAL_SUYU", "Taze Portakal Suyu", 9000, bar).shortName = "Portakal Suyu";
  b.product(Kola, "KOLA", "Kola", 6000, bar);
  b.product(MadenSuyu, "MADEN_SUYU", "Maden Suyu", 3500, bar);

  // Shelf goods: taxed as general goods, handed over at the pass.
  auto& kahve = b.product(KahvePaketi, "TURK_KAHVESI_PAKET", "Türk Kahvesi 250 g", 22000, std::nullopt);
  // GENERAL is the 2000 rate in taxRates; none of the dishes above sets a tax category of its own.
  kahve.taxCategoryCode = "GENERAL";
  kahve.barcodes = {"8690000100019"};
  auto& lokum = b.product(LokumKutusu, "LOKUM_KUTUSU", "Lokum Kutusu", 15000, std::nullopt);
  lokum.taxCategoryCode = "GENERAL";
  lokum.barcodes = {"8690000100026"};
  lokum.allergens = {"NUTS"};
}

void groups(CatalogBuilder& b) {
  // Named so that option lines read as which choice starts selected. Lines without it leave that
  // field at its default.
  const bool byDefault = true;
  // Option lines give a number, code, name and price in minor units, then whether the option is
  // preselected. Some also give a label for leaving it out, such as Soğansız for Soğan.
  b.group(KahvaltiYumurta, "YUMURTA", "Yumurta", 1, 1, 0, 1,
          {{301, "HASLANMIS", "Haşlanmış", 0, byDefault}, {302, "SAHANDA", "Sahanda", 0}, {303, "OMLET", "Omlet", 2000}});
  b.group(MenemenMalzeme, "MENEMEN_MALZEME", "Malzemeler", 0, 2, 0, 1,
          {{304, "SOGAN", "Soğan", 0, byDefault, "Soğansız"}, {305, "BIBER", "Yeşil Biber", 0, byDefault, "Bibersiz"}});
  b.group(MenemenEkstra, "MENEMEN_EKSTRA", "Ekstralar", 0, 3, 0, 2,
          {{306, "KASAR", "Kaşar", 4000}, {307, "SUCUK", "Sucuk", 5000}, {308, "BEYAZ_PEYNIR", "Beyaz Peynir", 3500}});
  // One sauce comes with the toast.
  b.group(TostSos, "TOST_SOS", "Soslar", 0, 3, 1, 1,
          {{309, "KETCAP", "Ketçap", 500}, {310, "MAYONEZ", "Mayonez", 500}, {311, "ACI_SOS", "Acı Sos", 500}});
  b.group(TostEkstra, "TOST_EKSTRA", "Ekstralar", 0, 2, 0, 2,
          {{312, "EKSTRA_KASAR", "Ekstra Kaşar", 3000}, {313, "EKSTRA_SUCUK", "Ekstra Sucuk", 4000}});
  b.group(KarisikMalzeme, "KARISIK_MALZEME", "Malzemeler", 0, 2, 0, 1,
          {{314, "DOMATES", "Domates", 0, byDefault, "Domatessiz"}, {315, "TURSU", "Turşu", 0, byDefault, "Turşusuz"}});
  b.group(Garnitur, "GARNITUR", "Garnitür", 1, 1, 0, 1,
          {{316, "PILAV", "Pirinç Pilavı", 0, byDefault}, {317, "BULGUR", "Bulgur Pilavı", 0},
           {318, "PATATES", "Patates Kızartması", 2000}});
  // One side is on the house, the cheapest.
  b.group(YemekYani, "YEMEK_YANI", "Yanına", 0, 3, 1, 1,
          {{319, "KOZ_BIBER", "Közlenmiş Biber", 1500}, {320, "YOGURT", "Yoğurt", 2000}, {321, "ACILI_EZME", "Acılı Ezme", 2000}});
  b.group(MantiSos, "MANTI_SOS", "Sos", 0, 2, 0, 1,
          {{322, "SARIMSAK", "Sarımsaklı Yoğurt", 0, byDefault, "Sarımsaksız"},
           {323, "TEREYAGI", "Tereyağlı Sos", 0, byDefault, "Sossuz"}});
  b.group(KunefeYani, "KUNEFE_YANI", "Yanına", 0, 1, 0, 1,
          {{324, "DONDURMA", "Dondurma", 3000}, {325, "KAYMAK", "Kaymak", 3500}});
  // No default: the guest says how sweet the coffee is.
  b.group(Seker, "SEKER", "Şeker", 1, 1, 0, 1,
          {{326, "SADE", "Sade"}, {327, "AZ_SEKERLI", "Az Şekerli"}, {328, "ORTA", "Orta"}, {329, "SEKERLI", "Şekerli"}});
  b.group(CayBoy, "CAY_BOY", "Boy", 1, 1, 0, 1, {{330, "NORMAL", "Normal", 0, byDefault}, {331, "DUBLE", "Duble", 1500}});
  b.group(KahveBoy, "KAHVE_BOY", "Boy", 1, 1, 0, 1,
          {{332, "KUCUK", "Küçük", 0, byDefault}, {333, "ORTA", "Orta", 1000}, {334, "BUYUK", "Büyük", 2000}});
  b.group(SutSecimi, "SUT", "Süt", 0, 1, 0, 1, {{335, "LAKTOZSUZ", "Laktozsuz Süt", 1000}, {336, "YULAF", "Yulaf Sütü", 1500}});
  b.group(Surup, "SURUP", "Şurup", 0, 2, 0, 2,
          {{337, "KARAMEL", "Karamel", 1500}, {338, "VANILYA", "Vanilya", 1500}, {339, "FINDIK", "Fındık", 1500}});

  // Combo choices end with the product each one stands for. The default choice is priced 0 and the
  // others carry a positive price, such as 3000 for Karışık Tost.
  b.group(TostMenuTost, "TOST_MENU_TOST", "Tostunuzu seçin", 1, 1, 0, 1,
          {{340, "KASARLI_TOST", "Kaşarlı Tost", 0, byDefault, std::nullopt, KasarliTost},
           {341, "KARISIK_TOST", "Karışık Tost", 3000, false, std::nullopt, KarisikTost},
           {342, "SUCUKLU_TOST", "Sucuklu Tost", 2000, false, std::nullopt, SucukluTost}});
  b.group(TostMenuIcecek, "TOST_MENU_ICECEK", "İçecek", 1, 1, 0, 1,
          {{343, "CAY", "Çay", 0, byDefault, std::nullopt, Cay}, {344, "AYRAN", "Ayran", 0, false, std::nullopt, Ayran},
           {345, "LIMONATA", "Limonata", 2500, false, std::nullopt, Limonata},
           {346, "PORTAKAL_SUYU", "Taze Portakal Suyu", 4000, false, std::nullopt, PortakalSuyu}});
  // The köfte and soup groups of Köfte Menü each offer a single choice, preselected.
  b.group(KofteMenuKofte, "KOFTE_MENU_KOFTE", "Köfte", 1, 1, 0, 1,
          {{347, "IZGARA_KOFTE", "Izgara Köfte", 0, byDefault, std::nullopt, IzgaraKofte}});
  b.group(KofteMenuCorba, "KOFTE_MENU_CORBA", "Çorba", 1, 1, 0, 1,
          {{348, "MERCIMEK", "Mercimek Çorbası", 0, byDefault, std::nullopt, MercimekCorbasi}});
  b.group(KofteMenuIcecek, "KOFTE_MENU_ICECEK", "İçecek", 1, 1, 0, 1,
          {{349, "AYRAN", "Ayran", 0, byDefault, std::nullopt, Ayran}, {350, "KOLA", "Kola", 0, false, std::nullopt, Kola},
           {351, "LIMONATA", "Limonata", 1500, false, std::nullopt, Limonata}});
}

void categories(CatalogBuilder& b) {
  // Every product above appears in exactly one category, and the two combo products sit in
  // Menüler.
  b.category(MenulerCategory, "MENULER", "Menüler", {TostMenu, KofteMenu});
  b.category(KahvaltiCategory, "KAHVALTI", "Kahvaltı", {SerpmeKahvalti, Menemen, SucukluYumurta, Simit, PeynirliGozleme});
  b.category(TostlarCategory, "TOSTLAR", "Tostlar", {KasarliTost, KarisikTost, SucukluTost, AyvalikTostu});
  b.category(AnaYemeklerCategory, "ANA_YEMEKLER", "Ana Yemekler", {IzgaraKofte, TavukSis, AdanaKebap, MercimekCorbasi, Manti});
  b.category(TatlilarCategory, "TATLILAR", "Tatlılar", {Kunefe, Sutlac, Baklava, Kazandibi});
  b.category(SicakCategory, "SICAK_ICECEKLER", "Sıcak İçecekler", {TurkKahvesi, Cay, Latte, Americano, Sahlep, BitkiCayi});
  b.category(SogukCategory, "SOGUK_ICECEKLER", "Soğuk İçecekler", {Ayran, Limonata, PortakalSuyu, Kola, MadenSuyu});
  b.category(PaketCategory, "PAKET_URUNLER", "Paket Ürünler", {KahvePaketi, LokumKutusu});
}

// Breakfast is served until 15:00; everything else all day.
std::vector<Menu> menus(const CatalogBuilder& b, const std::vector<Category>& categories) {
  // The breakfast menu gets one schedule for each day, 1 through 7, from 07:00 to 15:00; the
  // all-day menu gets none.
  Menu breakfast{b.id(KahvaltiMenu), "Kahvaltı", everyChannel, {}, {}};
  for (int day = 1; day <= 7; ++day) breakfast.schedules.push_back({day, "07:00", "15:00"});
  Menu allDay{b.id(GunBoyuMenu), "Gün Boyu", everyChannel, {}, {}};
  // Only the Kahvaltı category lands in the breakfast menu; every other category, Menüler
  // included, goes to Gün Boyu. Ids are compared through b.id, the same mapping the builder used.
  for (const auto& category : categories)
    (category.id == b.id(KahvaltiCategory) ? breakfast : allDay).categories.push_back(category);
  return {std::move(breakfast), std::move(allDay)};
}

// Delivery platforms take a commission; the store prices its main dishes higher there.
PriceLayer deliveryPrices(const CatalogBuilder& b, TimePoint from) {
  // A second brand-scoped layer, limited to the delivery channel and valid from the same start as
  // the base layer.
  PriceLayer layer;
  layer.priceListId = deliveryPriceListId;
  layer.scopeType = PriceScope::BRAND;
  layer.scopeId = brandId;
  layer.channel = Channel::DELIVERY_PLATFORM;
  layer.validFrom = from;
  // Delivery prices in minor units. Serpme Kahvaltı, for example, is 65000 in the base layer and
  // 72000 here. Products not listed get no entry in this layer.
  const std::pair<int, std::int64_t> prices[] = {
      {SerpmeKahvalti, 72000}, {KasarliTost, 17000}, {KarisikTost, 20000}, {IzgaraKofte, 38000}, {TavukSis, 33000},
      {AdanaKebap, 42000},     {Manti, 31000},       {Kunefe, 21000},      {TostMenu, 22000},    {KofteMenu, 46000}};
  for (auto [product, priceMinor] : prices) layer.items.emplace(productPriceKey(b.id(product)), priceMinor);
  return layer;
}

json::array campaigns(const CatalogBuilder& b) {
  json::array weekdays;
  // Weekdays 1 to 5, from 14:00 to 17:00, form the only campaign schedule; the other campaigns
  // carry none.
  for (int day = 1; day <= 5; ++day) weekdays.push_back(json::object{{"dayOfWeek", day}, {"startsAt", "14:00"}, {"endsAt", "17:00"}});
  // Campaigns are written as raw JSON. Amounts are minor units and percentBp is in basis points,
  // so 2000 is 20 %. Priorities run 30, 20, 10 and 5, and only the voucher campaign is stackable.
  // Künefe with tea applies at most 4 times. The thresholds 75000 and 100000 are 750 and 1000
  // lira, matching the names.
  return json::array{
      json::object{{"id", b.id(IkindiKahvesi)}, {"code", "IKINDI_KAHVESI"}, {"name", "İkindi kahvesi: sıcak içeceklerde %20"},
                   {"priority", 30}, {"stackable", false}, {"validFrom", since}, {"schedules", std::move(weekdays)},
                   {"rule", json::object{{"type", "PERCENT_OFF"}, {"target", b.target({SicakCategory})}, {"percentBp", 2000}}}},
      json::object{{"id", b.id(KunefeCay)}, {"code", "KUNEFE_CAY"}, {"name", "Künefenin yanında çay bizden"}, {"priority", 20},
                   {"stackable", false}, {"validFrom", since}, {"maxApplications", 4},
                   {"rule", json::object{{"type", "BUY_X_GET_Y"},
                                         {"buy", json::object{{"target", b.target({}, {Kunefe})}, {"quantity", 1}}},
                                         {"reward", json::object{{"target", b.target({}, {Cay})}, {"quantity", 1},
                                                                 {"priceMinor", 0}}}}}},
      json::object{{"id", b.id(Harcama750Sutlac)}, {"code", "HARCAMA_750_SUTLAC"}, {"name", "750 TL'ye Sütlaç hediye"},
                   {"priority", 10}, {"stackable", false}, {"validFrom", since},
                   {"rule", json::object{{"type", "SPEND_GET_REWARD"}, {"thresholdMinor", 75000},
                                         {"reward", json::object{{"target", b.target({}, {Sutlac})}, {"quantity", 1},
                                                                 {"priceMinor", 0}}}}}},
      json::object{{"id", b.id(Harcama1000Cek)}, {"code", "HARCAMA_1000_CEK"}, {"name", "1000 TL'lik hesaba 50 TL hediye çeki"},
                   {"priority", 5}, {"stackable", true}, {"validFrom", since},
                   {"rule", json::object{{"type", "ISSUE_VOUCHER"}, {"thresholdMinor", 100000},
                                         {"voucher", json::object{{"amountMinor", 5000}, {"minSpendMinor", 25000}, {"validDays", 30}}}}}}};
}

} // namespace

// storeId falls back to demo::storeId only when the argument is empty.
std::shared_ptr<const Catalog> demoCatalog(const std::string& ownStoreId) {
  auto catalog = std::make_shared<Catalog>();
  Catalog& c = *catalog;
  // `since` is a constant, so this parse is done once and the result is reused for every validity
  // start below.
  const TimePoint from = *parseInstant(since);
  c.version = 1;
  c.brandId = brandId;
  c.storeId = ownStoreId.empty() ? std::string(storeId) : ownStoreId;
  c.currencyCode = "TRY";
  c.locale = "tr-TR";
  c.timeZone = "Europe/Istanbul";
  c.publishedAt = "2026-11-02T06:00:00Z";
  // Rates are in basis points: FOOD_SERVICE at 1000 is 10 % and GENERAL at 2000 is 20 %.
  c.taxRates = {{"FOOD_SERVICE", 1000, from, std::nullopt, std::nullopt}, {"GENERAL", 2000, from, std::nullopt, std::nullopt}};
  // stationRoutes turns the route keys that products carry into station ids. stationNames labels
  // those ids and the pass, which is also the default station, used for products given no route
  // such as combos and packaged goods.
  c.stationRoutes = {{"MUTFAK", std::string(kitchenStationId)}, {"BAR", std::string(barStationId)},
                     {"TATLI", std::string(dessertStationId)}};
  c.stationNames = {{std::string(kitchenStationId), "MUTFAK"}, {std::string(barStationId), "BAR"},
                    {std::string(dessertStationId), "TATLI"}, {std::string(passStationId), "SERVİS"}};
  c.defaultStationId = std::string(passStationId);

  PriceLayer layer;
  layer.priceListId = priceListId;
  layer.scopeType = PriceScope::BRAND;
  layer.scopeId = brandId;
  layer.validFrom = from;
  // The builder is given layer alongside c. layer is therefore pushed into priceLayers only once
  // products, groups and categories have been built.
  CatalogBuilder b(c, layer, std::string(idPrefix));
  products(b);
  groups(b);
  categories(b);
  c.priceLayers.push_back(std::move(layer));
  c.priceLayers.push_back(deliveryPrices(b, from));
  // menus reads c.categories, so it must run after categories(b).
  c.menus = menus(b, c.categories);
  c.campaigns = campaigns(b);

  // Each call names the products suggested with a product, such as Turkish coffee or tea with
  // künefe.
  b.upsell(Kunefe, {TurkKahvesi, Cay});
  b.upsell(IzgaraKofte, {MercimekCorbasi, Ayran});
  b.upsell(KasarliTost, {Cay, Ayran});
  b.upsell(Latte, {Kunefe, Sutlac});

  // Runs last, so the index covers the upsells and every other part added above.
  indexCatalog(c);
  return catalog;
}

// Builds a new catalogue on every call rather than reusing one.
std::string demoCatalogBody(const std::string& storeId) { return writeCatalog(*demoCatalog(storeId)); }

CatalogPackage demoCatalogPackage(const std::string& storeId) {
  auto catalog = demoCatalog(storeId);
  // The hash covers these exact bytes, so the body must be stored unchanged for the hash to match.
  std::string body = writeCatalog(*catalog);
  std::string hash = sha256Hex(body);
  return {catalog->version, std::move(hash), std::move(body)};
}

} // namespace kuvel::devhub
