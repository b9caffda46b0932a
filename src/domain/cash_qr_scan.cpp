/*
 * Turns a scanned cash-payment slip into a decision for the counter. scanCashQr decodes and
 * verifies the token, checks the branch, then looks up the check the slip names in the local
 * replica, falling back to a check rebuilt from the same slip. A paid, closed or voided check
 * refuses the slip, and an open or awaiting-cash one is taken up as ORIGINAL with no events.
 * Otherwise the items are rebuilt as lines and a CHECK_OPENED, LINES_ADDED and campaign event
 * sequence is planned for a fresh check id. Errors from decoding and line building come back as a
 * result with ok false and the error's code, not as exceptions.
 */
#include "domain/cash_qr_scan.h"

#include "base/domain_error.h"
#include "base/turkish_text.h"
#include "catalog/menus.h"
#include "domain/payload.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// A refusal leaves ok false and sets no payload, check id or events, so the caller has nothing to
// emit.
CashQrScan refused(std::string code, std::string message) {
  CashQrScan s;
  s.code = std::move(code);
  s.message = std::move(message);
  return s;
}

} // namespace

CashQrScan scanCashQr(std::string_view text, const CashQrScanContext& context) {
  CashQrPayload payload;
  try {
    // Signature, expiry and catalogue version are checked inside decodeCashQr, and its DomainError
    // code (QR_SIGNATURE, QR_EXPIRED and so on) is passed on unchanged.
    payload = decodeCashQr(trimmed(text), context.key, context.catalogs, context.now);
  } catch (const DomainError& e) {
    return refused(e.code(), e.what());
  }
  // A good signature is not enough: a slip from another branch is refused before any check is
  // looked up.
  if (payload.storeId != context.storeId) return refused("INVALID", "QR başka bir şubeye ait");
  const std::string number = std::to_string(payload.displayNumber);
  // A missing lookup callback counts as "not found", so with neither callback set a valid slip
  // always goes to rebuild.
  std::optional<Check> known = context.findCheck ? context.findCheck(payload.checkId) : std::nullopt;
  // When the kiosk's check is absent or voided, a check an earlier scan rebuilt from this slip
  // takes its place, so scanning the slip again finds that check instead of building a second one.
  if (!known || known->status == CheckStatus::VOIDED) {
    if (auto rebuilt = context.findRebuilt ? context.findRebuilt(payload.checkId) : std::nullopt) known = std::move(rebuilt);
  }
  if (known && (known->status == CheckStatus::PAID || known->status == CheckStatus::CLOSED))
    return refused("ALREADY_PAID", "Sipariş " + number + " zaten ödendi");
  // A cancelled order (voided by staff, merged into another check, refunded) is not sold again from
  // its slip: rebuilding it would charge and cook it a second time.
  if (known && known->status == CheckStatus::VOIDED)
    return refused("INVALID", "Sipariş " + number + " iptal edilmiş");

  // The token's catalogue version, not the counter's current one, supplies the rebuilt check's
  // catalogue.
  const Catalog* catalog = context.catalogs(payload.catalogVersion);
  CashQrScan scan;
  scan.ok = true;
  scan.catalog = catalog;
  // ORIGINAL plans no events: the counter continues on the existing check under its own id.
  if (known && (known->status == CheckStatus::AWAITING_CASH_PAYMENT || known->status == CheckStatus::OPEN)) {
    scan.mode = "ORIGINAL";
    scan.checkId = known->id;
    scan.original = std::move(known);
    scan.payload = std::move(payload);
    return scan;
  }

  // Rebuild: every line is built before anything is emitted.
  std::vector<CheckLine> lines;
  // A DomainError from any one item refuses the whole slip, and because lines are only collected
  // here, no event has been planned yet.
  try {
    const LineContext lineContext = context.lineContext(*catalog, payload.serviceType);
    for (const auto& item : payload.items) {
      auto built = buildLines(item, lineContext);
      lines.insert(lines.end(), std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
    }
  } catch (const DomainError& e) {
    return refused(e.code(), e.what());
  }
  if (lines.empty()) return refused("EMPTY", "QR'daki siparişte ürün yok");

  scan.mode = "REBUILT";
  // The rebuilt check gets a new id, while the kiosk's check id goes into sourceCheckId below,
  // which is what findRebuilt matches on a later scan.
  scan.checkId = nextId(context.ids);
  // The new check keeps the slip's display number, so the guest is called by the same number
  // printed by the kiosk.
  json::object opened{{"businessDate", context.businessDate},
                      {"displayNumber", payload.displayNumber},
                      {"channel", "KIOSK"},
                      {"serviceType", std::string(enumName(payload.serviceType))},
                      {"paymentTiming", "PREPAY"},
                      {"currencyCode", catalog->currencyCode},
                      {"catalogVersion", catalog->version}};
  if (payload.pickupName) opened["pickupName"] = *payload.pickupName;
  if (context.userId) opened["openedByUserId"] = *context.userId;
  opened["sourceCheckId"] = payload.checkId;
  scan.events.push_back({"CHECK_OPENED", std::move(opened)});
  json::array records;
  for (const auto& l : lines) records.push_back(payload::lineRecord(l));
  scan.events.push_back({"LINES_ADDED", json::object{{"lines", std::move(records)}}});

  // Campaigns are judged as for a kiosk sale at the moment of the scan, with the categories the
  // kiosk shows now.
  CampaignContext campaigns;
  campaigns.at = context.now;
  campaigns.timeZone = std::string(catalog->scheduleTimeZone());
  campaigns.channel = Channel::KIOSK;
  campaigns.serviceType = payload.serviceType;
  const auto visible = visibleCategories(*catalog, Channel::KIOSK, context.now);
  campaigns.categoriesOf = categoriesIndex(visible);
  for (auto& e : campaignAdjustments(lines, readCampaigns(catalog->campaigns), campaigns, context.ids)) scan.events.push_back(std::move(e));
  scan.payload = std::move(payload);
  return scan;
}

} // namespace kuvel::domain
