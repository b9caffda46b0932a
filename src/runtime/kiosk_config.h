#pragma once
// The kiosk's hardware settings under `kiosk:{deviceId}:config`: `bridge` (null: the main PC's
// bridge; else {url, token} of this device's), `fiscal` and `printer`, brought to their normal form
// on every read and write; an unreadable value gives the defaults. The bridge token is a secret: the
// screens see `hasToken` instead, and an edit without a token keeps the stored one.
#include "base/key_value_store.h"

#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <string>

namespace kuvel::runtime {

boost::json::object normalKioskConfig(const boost::json::value& stored);

class KioskConfigStore {
public:
  using Listener = std::function<void(const boost::json::object&)>;

  KioskConfigStore(KeyValueStore& store, std::string key);

  boost::json::object get() const;
  // Normalises, stores (a failed write is ignored), then tells every listener.
  void set(const boost::json::value& config);
  // Returns the remover.
  std::function<void()> onChange(Listener listener);

  // The record without the bridge token.
  boost::json::object forScreen() const;
  // A screen's edit over the stored record: fields it leaves out stay, and a bridge without
  // `token` keeps the stored token.
  void setFromScreen(const boost::json::object& edit);

private:
  KeyValueStore& store_;
  std::string key_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 0;
};

} // namespace kuvel::runtime
