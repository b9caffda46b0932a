#pragma once
// Records more than one group of screen methods answers with.
#include "api/record.h"
#include "base/enums.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace kuvel::api {

// A message the screen shows as it is.
struct Said {
  std::string message;
};
KUVEL_RECORD(Said, (message))

// A business day, today when left out.
struct DayAsked {
  std::optional<std::string> businessDate;
};
KUVEL_RECORD(DayAsked, (businessDate))

enum class LiveState { CONNECTING, LIVE, OFFLINE };
BOOST_DESCRIBE_ENUM(LiveState, CONNECTING, LIVE, OFFLINE)

// The link to the store hub: the live link's state and the upload loop's mode (null without one).
struct LinkStatus {
  Nullable<LiveState> live;
  Nullable<DeviceMode> mode;
};
KUVEL_RECORD(LinkStatus, (live, mode))

// The paired device as the screens name it; the device number is the last 6 characters of its id.
struct DeviceSummary {
  std::string deviceType;
  std::string label;
  std::string deviceName;
  std::string storeName;
  std::string hubUrl;
  std::string deviceNo;
};
KUVEL_RECORD(DeviceSummary, (deviceType, label, deviceName, storeName, hubUrl, deviceNo))

// Topics both sale screens follow.
struct CatalogChanged {
  std::int64_t version = 0;
};
KUVEL_RECORD(CatalogChanged, (version))

// A configuration as the screen edits it; tokens replaced by `hasToken`.
struct ConfigData {
  boost::json::object config;
};
KUVEL_RECORD(ConfigData, (config))

} // namespace kuvel::api
