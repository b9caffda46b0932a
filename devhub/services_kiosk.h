#pragma once
// Each kiosk's own look and flow settings over the store's (`GET` and `POST /v1/kiosk/own`) and
// the welcome pictures kiosks upload (`POST /v1/kiosk/own/image`), kept by content and served back
// to anyone under `/v1/assets/{sha256}`, the path the kiosk's look accepts, so a screen's picture
// element can load them.
#include "base/clock.h"
#include "devhub/route_area.h"

#include <cstddef>

namespace kuvel::devhub {

inline constexpr std::size_t maxKioskPictureBytes = 4 * 1024 * 1024;

// GET /v1/assets/{sha256}: an uploaded picture, without a device signature; nothing for other paths.
std::optional<ServerResponse> kioskAsset(HubStore& store, const ServerRequest& request);

class KioskOwnArea : public RouteArea {
public:
  KioskOwnArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse own(const Device& device);
  ServerResponse save(const Device& device, const boost::json::value& body);
  ServerResponse upload(const Device& device, const boost::json::value& body);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
