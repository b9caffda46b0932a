/*
 * Serves the embedded screens over HTTP and turns /bridge requests that carry the right token into
 * WebSockets tied to the screen API. The constructor builds the HttpServer with two handlers.
 * Plain requests go to the resource lookup. Upgrade requests are checked against the token held in
 * the shared State, and an accepted one gets open, message and close callbacks that connect, feed
 * and disconnect one ScreenApi connection. Nothing is accepted until listen is called.
 */
#include "shell/serve_server.h"

#include "api/screen_api.h"
#include "base/http_server.h"
#include "base/random.h"
#include "shell/resources.h"

#include <boost/url/parse.hpp>

namespace kuvel::shell {

struct ServeServer::State {
  api::ScreenApi& api;
  std::string token;
  std::unique_ptr<HttpServer> server;
};

namespace {

bool tokenMatches(std::string_view target, const std::string& token) {
  auto url = boost::urls::parse_origin_form(target);
  if (!url || url->path() != "/bridge") return false;
  auto params = url->params();
  auto it = params.find("token");
  // The token parameter must be present and carry a value, so a bare "?token" fails; secretsEqual
  // does the comparison.
  return it != params.end() && (*it).has_value && secretsEqual((*it).value, token);
}

ServerResponse resource(const ServerRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") return {405, "text/plain; charset=utf-8", "yalnız GET"};
  const Resource* found = findResource(request.target);
  if (!found) return {404, "text/plain; charset=utf-8", "bulunamadı"};
  ServerResponse response{200, std::string(found->mime), {}, {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}};
  // HEAD gets the same status and headers as GET, with an empty body.
  if (request.method == "GET") response.body.assign(reinterpret_cast<const char*>(found->bytes.data()), found->bytes.size());
  return response;
}

} // namespace

ServeServer::ServeServer(boost::asio::io_context& io, api::ScreenApi& api, std::string token)
    : state_(std::make_shared<State>(State{api, std::move(token), nullptr})) {
  state_->server = std::make_unique<HttpServer>(
      io, [](ServerRequest request, HttpServer::Respond respond) { respond(resource(request)); },
      [state = state_.get()](const ServerRequest& request) {
        Upgrade upgrade;
        if (!tokenMatches(request.target, state->token)) {
          upgrade.refuseStatus = 401;
          upgrade.refuseBody = "erişim anahtarı geçersiz";
          return upgrade;
        }
        // The screen's connection lives from the socket's opening to its close.
        auto connection = std::make_shared<api::ScreenApi::ConnectionId>(0);
        upgrade.onOpen = [state, connection](std::shared_ptr<WebSocketPeer> peer) {
          *connection = state->api.connect([weak = std::weak_ptr(peer)](std::string text) {
            if (auto p = weak.lock()) p->send(std::move(text));
          });
        };
        upgrade.onMessage = [state, connection](std::string text) { state->api.receive(*connection, text); };
        upgrade.onClose = [state, connection] { state->api.disconnect(*connection); };
        return upgrade;
      });
}

ServeServer::~ServeServer() = default;

unsigned short ServeServer::listen(const std::string& address, unsigned short port) { return state_->server->listen(address, port); }

} // namespace kuvel::shell
