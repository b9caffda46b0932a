#pragma once
// http_request: the HTTP relay for the requests the screens may not make themselves.
#include <boost/json/value.hpp>

namespace kuvel::host {

class Args;

// `request` {method, url, headers?, body?, timeout_ms?} → {status, body}.
boost::json::value relayRequest(const Args& args);

} // namespace kuvel::host
