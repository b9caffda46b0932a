#pragma once
// Hub routes of the cash shift: the open shift, opening, pay-ins and pay-outs, closing with the
// counted cash.
#include "base/hub_route.h"

#include <map>
#include <vector>

namespace kuvel::sync {

struct ShiftMovement {
  std::string id;
  std::string kind; // PAY_IN or PAY_OUT
  std::int64_t amountMinor = 0;
  std::string reason;
  std::optional<std::string> userId;
  std::string at;
  bool operator==(const ShiftMovement&) const = default;
};

struct Shift {
  std::string id;
  std::string deviceId;
  std::optional<std::string> openedByUserId;
  std::string openedAt;
  std::string businessDate;
  std::int64_t openingFloatMinor = 0;
  std::optional<std::string> closedAt;
  std::optional<std::string> closedByUserId;
  std::optional<std::int64_t> expectedMinor, countedMinor, differenceMinor;
  std::map<std::string, std::int64_t> breakdown; // denomination to count
  std::vector<ShiftMovement> movements;
};

struct ShiftMovementRequest {
  std::string kind; // PAY_IN or PAY_OUT
  std::int64_t amountMinor = 0;
  std::string reason;
  std::optional<std::string> userId;
};

class ShiftApi {
public:
  explicit ShiftApi(HubCaller hub) : hub_(std::move(hub)) {}

  // The open shift of this device, or none.
  void current(HubDone<std::optional<Shift>> done);
  void open(const std::optional<std::string>& userId, std::int64_t openingFloatMinor, const std::string& businessDate, HubDone<Shift> done);
  void movement(const ShiftMovementRequest& movement, HubDone<Shift> done);
  void close(const std::optional<std::string>& userId, const std::map<std::string, std::int64_t>& breakdown, HubDone<Shift> done);

private:
  HubCaller hub_;
};

// A shift record as the hub sends it, or nothing when a field the device reads is missing.
std::optional<Shift> readShift(const boost::json::value& record);

} // namespace kuvel::sync
