#pragma once
// How the Inpos driver talks to the bridge: every status comes back with its body (null when it is
// not JSON); only a transport failure or the time limit (90 s for /sale, 120 s for the reports,
// 15 s otherwise) fails.
#include "domain/fiscal_device.h"
#include "fiscal/bridge_exchange.h"

namespace kuvel::fiscal {

inline constexpr Millis kInposSaleTimeout{90'000};

class InposTransport {
public:
  using Done = std::function<void(std::variant<BridgeReply, domain::DeviceFailure>)>;

  explicit InposTransport(BridgeLink link) : link_(std::move(link)) {}

  // A time-out fails with "Donanım köprüsü {seconds} sn içinde cevap vermedi ({path})"; another
  // transport failure with its own text.
  void request(std::string method, std::string path, std::optional<boost::json::value> body, Done done);

private:
  BridgeLink link_;
};

} // namespace kuvel::fiscal
