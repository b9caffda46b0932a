#pragma once
// Staff lists with real PIN hashes (made here with OpenSSL directly, few iterations to stay fast)
// and a hub whose answer to GET /v1/staff a test sets.
#include "base/base64.h"
#include "staff/staff_fetch.h"

#include <boost/json.hpp>
#include <openssl/evp.h>

#include <array>
#include <deque>
#include <optional>
#include <string>

namespace kuvel::test {

inline std::string pinHashFor(const std::string& pin, const std::string& salt = "salt") {
  std::array<unsigned char, 32> key{};
  PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), 1000, EVP_sha256(), static_cast<int>(key.size()), key.data());
  return "pbkdf2$1000$" + base64UrlEncode(salt) + "$" + base64UrlEncode(std::span<const std::uint8_t>(key));
}

inline boost::json::object member(const std::string& userId, const std::string& role, const std::optional<std::string>& pin,
                                  const std::string& fullName = "Ad Soyad") {
  boost::json::object record{{"userId", userId}, {"fullName", fullName}, {"role", role}, {"phone", "0532 000 00 00"}};
  if (pin) record["pinHash"] = pinHashFor(*pin, "salt-" + userId);
  return record;
}

// manager 1234, cashier 1111, waiter 2222, courier 3333.
inline boost::json::array demoStaff() {
  return {member("u-manager", "MANAGER", "1234", "Mehmet Yılmaz"), member("u-cashier", "CASHIER", "1111", "Ayşe Demir"),
          member("u-waiter", "WAITER", "2222", "Emre Kaya"), member("u-courier", "COURIER", "3333", "Murat Şahin")};
}

// Answers GET /v1/staff when the test says so; `answer` nothing is no hub.
struct FakeStaffHub {
  std::optional<staff::StaffAnswer> answer;
  std::deque<std::function<void(std::optional<staff::StaffAnswer>)>> waiting;
  int requests = 0;

  staff::StaffFetch fetch() {
    return [this](auto done) {
      ++requests;
      waiting.push_back(std::move(done));
    };
  }
  void reply() {
    while (!waiting.empty()) {
      auto done = std::move(waiting.front());
      waiting.pop_front();
      done(answer);
    }
  }
  void answerWith(boost::json::array staff, std::optional<boost::json::value> policy = std::nullopt) {
    boost::json::object body{{"staff", std::move(staff)}};
    if (policy) body["policy"] = *policy;
    answer = staff::StaffAnswer{200, std::move(body)};
  }
};

} // namespace kuvel::test
