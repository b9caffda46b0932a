/*
 * Stores the unsettled-check histories as one JSON object under one store key, each check id
 * mapped to an array of event texts, and reads them back leaving out whatever does not parse.
 * write skips the store when the text equals what it last wrote. afterWrites lets
 * RecordFirstDevice hold each fiscal sale until the record's writes have been answered.
 */
#include "sync/kiosk_unsettled.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace kuvel::sync {
namespace json = boost::json;

CheckHistories UnsettledChecks::stored() const {
  CheckHistories out;
  // No store or no value under the key both give an empty result.
  const auto text = store_ ? store_->get(key_) : std::nullopt;
  if (!text) return out;
  boost::system::error_code error;
  const json::value record = json::parse(*text, error);
  if (error || !record.is_object()) return out;
  for (const auto& [checkId, list] : record.as_object()) {
    if (!list.is_array()) continue;
    std::vector<events::Event> history;
    for (const auto& entry : list.as_array()) {
      auto event = entry.is_string() ? events::Event::received(std::string(entry.as_string())) : std::nullopt;
      // One unreadable entry, or one belonging to another check, drops that check's whole history,
      // since a partial history could not be replayed.
      if (!event || event->envelope().checkId != checkId) {
        history.clear();
        break;
      }
      history.push_back(std::move(*event));
    }
    if (!history.empty()) out.emplace(std::string(checkId), std::move(history));
  }
  return out;
}

void UnsettledChecks::write(const CheckHistories& checks) {
  json::object record;
  for (const auto& [checkId, history] : checks) {
    json::array texts;
    for (const auto& event : history) texts.emplace_back(event.json());
    record[checkId] = std::move(texts);
  }
  // An empty set is written as empty text, which removes the key instead of storing an empty
  // object.
  std::string text = checks.empty() ? "" : json::serialize(record);
  if (text == text_) return;
  text_ = std::move(text);
  if (!store_) return;
  // Each write gets its own outcome cell, so afterWrites reports the newest write's result rather
  // than an older one's.
  auto outcome = lastError_ = std::make_shared<std::string>();
  auto written = [outcome](const std::string& error) { *outcome = error; };
  if (text_.empty()) store_->remove(key_, written);
  else store_->set(key_, text_, written);
}

void UnsettledChecks::afterWrites(KeyValueStore::Written done) {
  if (!store_ || text_.empty()) return done("");
  // The same value writes nothing; it waits for the writes before it.
  store_->set(key_, text_, [outcome = lastError_, done = std::move(done)](const std::string& error) {
    // An error from the newest earlier write takes precedence over this write's own answer.
    done(outcome->empty() ? error : *outcome);
  });
}

void RecordFirstDevice::sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) {
  record_.afterWrites([this, request = std::move(request), reply = std::move(reply)](const std::string& error) mutable {
    if (!error.empty()) return reply(domain::DeviceFailure{"the payment record could not be stored: " + error, true});
    inner().sale(std::move(request), std::move(reply));
  });
}

} // namespace kuvel::sync
