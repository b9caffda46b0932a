#pragma once
// The hub address book follows the store's active hub: it asks the address in use every 5 seconds
// whether it is active and, when it is not, asks the primary and the standbys the hubs announced,
// switching to the first that answers as active. The address in use and the standbys are kept
// under `kuvel:hub-urls:{primary}`.
#include "base/clock.h"
#include "base/http_client.h"
#include "base/key_value_store.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::sync {

class HubAddressBook {
public:
  using Signer = std::function<std::vector<std::pair<std::string, std::string>>(const std::string& path)>;
  using Listener = std::function<void(const std::string& url)>;

  HubAddressBook(HttpClient& http, Scheduler& scheduler, KeyValueStore& store, const std::string& primary);
  ~HubAddressBook();

  const std::string& current() const { return url_; }
  bool onStandby() const { return url_ != primary_; }
  std::vector<std::string> candidates() const;
  const std::vector<std::string>& learned() const { return learned_; }

  std::function<void()> onSwitch(Listener listener);
  // Signs the "lost" question to a standby; the first signer offered is kept.
  void setSigner(Signer signer) {
    if (!signer_) signer_ = std::move(signer);
  }

  void start();
  void stop();
  // One probe; a probe already running is joined.
  void probe(std::function<void()> done = {});

private:
  struct Role {
    std::string role;
    std::vector<std::string> standbyUrls;
  };
  void ask(const std::string& address, bool lost, std::function<void(std::optional<Role>)> done);
  void askCandidates(std::vector<std::string> left);
  void learn(const std::vector<std::string>& standbys);
  void switchTo(const std::string& url);
  void persist();
  void finish();

  HttpClient& http_;
  Scheduler& scheduler_;
  KeyValueStore& store_;
  std::string primary_;
  std::string url_;
  std::vector<std::string> learned_;
  bool answeredActive_ = true;
  Signer signer_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t nextListener_ = 1;
  bool probing_ = false;
  bool running_ = false;
  std::vector<std::function<void()>> waiting_;
  std::optional<Scheduler::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::sync
