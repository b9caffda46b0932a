/*
 * Holds the built-in slip templates as raw string constants and returns the one for each SlipType.
 * The templates are line-based text for a renderer: lines start with @ directives such as @center,
 * @bold, @cols, @qr, @feed and @cut. {{name}} markers, some with a |money, |time, |datetime or
 * |date suffix, stand for values, and {{#x}}…{{/x}} and {{^x}}…{{/x}} wrap lines in mustache-style
 * sections. The returned views refer to string literals with static storage, so they stay valid
 * for the whole program.
 */
#include "printing/builtin_templates.h"

namespace kuvel::printing {
namespace {

// Each raw string begins right after R"(, so there is no leading newline, and it ends on its @cut
// line with no trailing newline. The kitchen ticket has reprint, platform, items and modifiers
// sections, and {{.}} inside modifiers stands for the element itself.
constexpr std::string_view kitchenTicket = R"({{#reprint}}
@center @bold *** TEKRAR BASKI ***
{{/reprint}}
@center @double #{{displayNumber}}
@center @bold {{service}} · {{channel}}
{{#platform}}
@center @bold {{name}} {{code}}
{{/platform}}
@center {{pickupName}}
@center @tall @bold {{table}}
@cols {{station}} || {{at|time}}
@bold Ek sipariş: {{round}}. tur
===
{{#items}}
@tall @bold {{qty}} x {{name}}
  ({{from}})
{{#modifiers}}
@bold   - {{.}}
{{/modifiers}}
@bold   NOT: {{note}}
---
{{/items}}
@cut)";

// The customer block (name, phone, address, directions, courier) sits inside the customerAddress
// section, while "Mali Değeri Yoktur." ("has no fiscal value") ends the slip outside any section.
constexpr std::string_view orderSlip = R"(@center @bold {{store}}
@center {{storeAddress}}
@center Tel: {{storePhone}}
@center Sipariş numaranız
@center @huge @invert {{displayNumber}}
@center {{pickupName}}
@center @bold {{table}}
@center {{service}} · {{at|datetime}}
{{#customerAddress}}
---
@bold {{customer}}
Tel: {{customerPhone}}
Adres: {{customerAddress}}
Tarif: {{addressNote}}
Kurye: {{courier}}
{{/customerAddress}}
---
{{#items}}
@cols {{qty}} x {{name}} || {{total|money}}
{{#modifiers}}
   {{.}}
{{/modifiers}}
   Not: {{note}}
{{/items}}
---
@bold Not: {{checkNote}}
@cols Ara toplam || {{subtotal|money}}
@cols İndirim || -{{discount|money}}
@cols Servis ücreti || {{surcharge|money}}
@bold @cols TOPLAM || {{total|money}}
{{#payments}}
@cols {{type}} || {{amount|money}}
{{/payments}}
@cols Para üstü || {{change|money}}
@bold @cols Kalan || {{due|money}}
---
@center {{footer}}
@center Mali Değeri Yoktur.
@cut)";

// Has no sections: every line, including the QR of {{qr}} and the expiry time, is in the text for
// every slip.
constexpr std::string_view cashQrSlip = R"(@center @bold {{store}}
@center @double {{displayNumber}}
@center {{pickupName}}
@center @bold Ödemenizi kasada yapınız
@center @double {{total|money}} TL
@qr {{qr}}
@center Son geçerlilik: {{expiresAt|time}}
@center Mali Değeri Yoktur.
@cut)";

// A fixed layout with no sections; amount and balance carry the TL label in the text.
constexpr std::string_view accountCollection = R"(@center @bold {{store}}
===
@center @double TAHSİLAT MAKBUZU
===
@cols Cari || {{code}}
@bold {{title}}
@cols Vergi / TC no || {{taxNumber}}
---
@bold @cols Tahsil edilen || {{amount|money}} TL
@cols Ödeme || {{method}}
@cols Belge no || {{documentNo}}
@cols Kalan bakiye || {{balance|money}} TL
---
@cols Tarih || {{at|datetime}}
@cols Kasiyer || {{cashier}}

@center Mali Değeri Yoktur.
@cut)";

// Both the amount line and the percent line are in the text unconditionally, with no section
// choosing between them.
constexpr std::string_view voucherSlip = R"(@center @bold {{store}}
===
@center @double HEDİYE ÇEKİ
@center @double {{amount|money}} TL
@center @double %{{percent}} İNDİRİM
===
@qr {{code}}
@center @bold {{code}}
@center Son kullanma: {{validTo|date}}
@center En az {{minSpend|money}} TL alışverişte geçerlidir
@center Bir kez kullanılır, nakde çevrilmez.
@center Sipariş #{{displayNumber}} · {{at|datetime}}
@cut)";

// {{device}} appears both at the top and, with |money, inside the z section, so what each one
// shows depends on how the renderer looks names up inside a section. The campaigns list has an
// inverted section that prints "Kampanya kullanılmadı" in its place, and hasDevices gates only the
// heading of the devices list.
constexpr std::string_view dayEndReport = R"(@center @bold {{title}}
@center {{store}}
@center {{device}}
@cols İş günü || {{businessDate}}
@cols Yazdırma || {{printedAt|datetime}}
{{#z}}
===
@bold @cols Z no || {{no}}
@cols ÖKC toplamı || {{device|money}}
@cols Bizim kayıt || {{ours|money}}
@bold @cols Mutabakat || {{status}}
@bold @cols Fark || {{difference|money}}
{{/z}}
===
@cols Satış adedi || {{checkCount}}
@cols Brüt || {{gross|money}}
@cols İndirim || -{{discount|money}}
@cols Servis/ek ücret || {{surcharge|money}}
@cols Satış || {{total|money}}
@cols İade || -{{refund|money}}
@bold @cols NET || {{net|money}}
@cols Ortalama || {{average|money}}
---
@bold KDV
{{#taxes}}
@cols {{rate}} matrah {{net|money}} || {{tax|money}}
{{/taxes}}
---
@bold Ödemeler
{{#payments}}
@cols {{type}} ({{count}}) || {{net|money}}
@cols   iade || -{{refund|money}}
{{/payments}}
{{#hasDevices}}
@bold Yazarkasalar (sicil no)
{{/hasDevices}}
{{#devices}}
@cols {{name}} Z {{z}} ({{count}} fiş) || {{total|money}}
{{/devices}}
---
@bold Kanal ve servis
{{#channels}}
@cols {{name}} ({{count}}) || {{total|money}}
{{/channels}}
{{#services}}
@cols {{name}} ({{count}}) || {{total|money}}
{{/services}}
{{#platforms}}
@cols {{name}} ({{count}}) || {{total|money}}
{{/platforms}}
---
@bold Kampanyalar
{{#campaigns}}
@cols {{name}} ({{count}}) || -{{amount|money}}
{{/campaigns}}
{{^campaigns}}
Kampanya kullanılmadı
{{/campaigns}}
---
@cols İptal adisyon ({{voidCount}}) || {{voidTotal|money}}
@cols İptal ürün ({{lineVoidCount}}) || {{lineVoidTotal|money}}
@cols İade ({{refundCount}}) || {{refundTotal|money}}
@cols Süresi dolan QR || {{expiredCount}}
@bold @cols AÇIK ADİSYON ({{openCount}}) || {{openDue|money}}
@bold @cols SONUÇSUZ ÖDEME || {{unknown}}
---
@bold En çok satanlar
{{#products}}
@cols {{qty}} x {{name}} || {{amount|money}}
{{/products}}
@feed 2
@cut)";

// The short and over sections choose between the EKSİK and FAZLA lines, both printing the same
// difference value.
constexpr std::string_view shiftReport = R"(@center @bold VARDİYA KAPANIŞI
@center {{store}}
@cols Kasiyer || {{cashier}}
@cols Açılış || {{openedAt|datetime}}
@cols Kapanış || {{closedAt|datetime}}
---
@cols Açılış nakdi || {{opening|money}}
@cols Nakit satış || {{cashSales|money}}
@cols Nakit iade || -{{refunds|money}}
@cols Kasaya giriş || {{payIn|money}}
@cols Kasadan çıkış || -{{payOut|money}}
---
@bold @cols Beklenen || {{expected|money}}
@bold @cols Sayılan || {{counted|money}}
{{#short}}
@bold @cols EKSİK || {{difference|money}}
{{/short}}
{{#over}}
@bold @cols FAZLA || {{difference|money}}
{{/over}}
---
{{#payments}}
@cols {{type}} ({{count}}) || {{amount|money}}
{{/payments}}
@feed 2
@center İmza
@feed 3
@cut)";

} // namespace

// The switch has no default, so a compiler can warn when an enumerator is left out.
std::string_view builtinTemplate(SlipType type) {
  switch (type) {
  case SlipType::ORDER_SLIP: return orderSlip;
  case SlipType::KITCHEN_TICKET: return kitchenTicket;
  case SlipType::CASH_QR_SLIP: return cashQrSlip;
  case SlipType::SHIFT_REPORT: return shiftReport;
  case SlipType::DAY_END_REPORT: return dayEndReport;
  case SlipType::VOUCHER_SLIP: return voucherSlip;
  case SlipType::ACCOUNT_COLLECTION: return accountCollection;
  }
  // A value outside the listed enumerators falls through to an empty view.
  return {};
}

} // namespace kuvel::printing
