/*
 * Formats, parses and orders hybrid clock stamps, and advances one node's clock for local and
 * received events. Both clock methods update the single last stamp and return it formatted, so
 * each call starts from the newest stamp this clock issued.
 */
#include "events/stamp.h"

#include <algorithm>
#include <charconv>

namespace kuvel::events {
namespace {

// Pads with zeros on the left up to the width and never cuts: 42 at width 5 gives "00042", and
// 123456 gives "123456".
std::string padded(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading minus, so negatives are refused here, and so is any text left
  // after the digits.
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

} // namespace

std::string formatStamp(const Stamp& stamp) { return padded(stamp.wallMs, 13) + "-" + padded(stamp.counter, 5) + "-" + stamp.node; }

std::optional<Stamp> parseStamp(std::string_view text) {
  const auto first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto wall = number(text.substr(0, first));
  auto counter = number(text.substr(first + 1, second - first - 1));
  if (!wall || !counter) return std::nullopt;
  // Only the first two dashes split the text, so "0000000001000-00002-a-b" gives wall 1000,
  // counter 2 and node "a-b".
  return Stamp{*wall, *counter, std::string(text.substr(second + 1))};
}

int compareStamps(std::string_view a, std::string_view b) {
  auto sa = parseStamp(a);
  auto sb = parseStamp(b);
  if (!sa || !sb) {
    if (sa) return 1;
    if (sb) return -1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  }
  if (sa->wallMs != sb->wallMs) return sa->wallMs < sb->wallMs ? -1 : 1;
  if (sa->counter != sb->counter) return sa->counter < sb->counter ? -1 : 1;
  const int node = sa->node.compare(sb->node);
  return node < 0 ? -1 : node > 0 ? 1 : 0;
}

std::string HybridClock::tick(std::int64_t wallMs) {
  // A wall reading that has not passed the last stamp keeps the last wall time. From 1000/0,
  // tick(1000) gives 1000/1, tick(900) gives 1000/2 and tick(1200) gives 1200/0.
  if (wallMs > last_.wallMs) {
    last_.wallMs = wallMs;
    last_.counter = 0;
  } else {
    ++last_.counter;
  }
  return formatStamp(last_);
}

std::string HybridClock::receive(std::string_view remote, std::int64_t wallMs) {
  const auto parsed = parseStamp(remote);
  const std::int64_t remoteWall = parsed ? parsed->wallMs : 0;
  const std::int64_t remoteCounter = parsed ? parsed->counter : 0;
  const std::int64_t merged = std::max({wallMs, last_.wallMs, remoteWall});
  std::int64_t counter = 0;
  // The counter continues from whichever sources hold the merged wall time. Last 1000/3, remote
  // 1000/7 and wall 900 give 1000/8, and a wall reading ahead of both gives counter 0. An
  // unparsable remote counts as 0/0.
  if (merged == last_.wallMs && merged == remoteWall) {
    counter = std::max(last_.counter, remoteCounter) + 1;
  } else if (merged == last_.wallMs) {
    counter = last_.counter + 1;
  } else if (merged == remoteWall) {
    counter = remoteCounter + 1;
  }
  last_.wallMs = merged;
  last_.counter = counter;
  return formatStamp(last_);
}

} // namespace kuvel::events
