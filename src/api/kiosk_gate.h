#pragma once
// How a kiosk method is let through: a method of the running kiosk answers "Kiosk çalışmıyor."
// without one, and a staff method answers only while the core holds a signed-in person whose role
// opens its section. The person lives here, in the core, and is forgotten whenever the kiosk starts
// again; a screen cannot claim one.
#include "api/record_json.h"
#include "api/screen_api.h"
#include "runtime/boot.h"
#include "staff/kiosk_sign_in.h"
#include "staff/permissions.h"

#include <memory>
#include <optional>
#include <string>

namespace kuvel::api {

inline constexpr const char* kNoKiosk = "Kiosk çalışmıyor.";

// A refusal in the form of the method's result: a Refusal, or a record with `ok` and `message`.
template <class R> R refusedAs(std::string message) {
  if constexpr (record_json::IsOutcome<R>::value) {
    return R(refusal(std::move(message)));
  } else {
    R answer{};
    answer.ok = false;
    answer.message = std::move(message);
    return answer;
  }
}

class KioskGate : public std::enable_shared_from_this<KioskGate> {
public:
  KioskGate(ScreenApi& api, runtime::Boot& boot) : api_(api), boot_(boot) {}

  ScreenApi& api() { return api_; }
  runtime::Boot& boot() { return boot_; }

  // The person signed in on the staff area, if any.
  const std::optional<staff::KioskPerson>& person() const { return person_; }
  void signIn(staff::KioskPerson person) { person_ = std::move(person); }
  void signOut() { person_.reset(); }

  template <class P, class R, class F> void kiosk(const char* name, F method) {
    api_.method<P, R>(name, [self = shared_from_this(), method = std::move(method)](const P& params, Answer<R> answer) {
      auto* runtime = self->boot_.kioskRuntime();
      if (!runtime) return answer(refusedAs<R>(kNoKiosk));
      method(*runtime, params, answer);
    });
  }

  // Only for a signed-in person whose role opens `section`.
  template <class P, class R, class F> void staffOnly(const char* name, const char* section, F method) {
    kiosk<P, R>(name, [self = shared_from_this(), section, method = std::move(method)](runtime::KioskRuntime& runtime, const P& params, const Answer<R>& answer) {
      if (auto refused = self->refusalFor(section)) return answer(refusedAs<R>(std::move(*refused)));
      method(runtime, params, answer);
    });
  }

  // Why the current person may not open `section`; nothing when they may.
  std::optional<std::string> refusalFor(std::string_view section) const {
    if (!person_) return "Önce personel PIN'i girin.";
    if (staff::mayOpenSection(*person_, section)) return std::nullopt;
    const std::string who = section == "reports" ? "kasiyer ya da müdür" : "müdür";
    return "Bu bölüm için yetkiniz yok (" + who + " PIN'i gerekir).";
  }

  // The signed-in person as log lines name them ("Ayşe Yılmaz", "Teknik servis").
  std::string who() const { return person_ ? staff::displayName(*person_) : std::string(); }

private:
  ScreenApi& api_;
  runtime::Boot& boot_;
  std::optional<staff::KioskPerson> person_;
};

// The staff area's methods beyond sign-in and the day end: the log view, the kiosk's own look and
// flow on the hub, menu hiding, refundable charges, the Pavo terminal, printers and power.
void addKioskAreaMethods(const std::shared_ptr<KioskGate>& gate);

} // namespace kuvel::api
