#pragma once
// Internal to the cashier session's files: running an action with a check that need not be
// current, and the small text rules of event fields.
#include "base/domain_error.h"
#include "domain/cashier_session.h"

#include <memory>

namespace kuvel::domain {

inline boost::json::value orNull(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

// Trimmed and cut to `limit` characters (never inside a letter); nothing when empty.
std::optional<std::string> fitted(std::string_view text, std::size_t limit);

// The check set aside while an action runs on another, and the way back to it.
struct SetAside {
  std::optional<Check> check;
  std::shared_ptr<const Catalog> catalog;
  bool restored = false;
};

template <class F> auto CashierSession::onCheck(const std::string& checkId, F&& action) -> decltype(action()) {
  auto target = findCheck(checkId);
  if (!target) throw DomainError("CHECK_NOT_FOUND", "sipariş bulunamadı");
  const bool wasCurrent = current_ && current_->id == checkId;
  SetAside aside{wasCurrent ? std::nullopt : std::move(current_), catalog_};
  current_ = std::move(*target);
  catalog_ = catalogOf(*current_);
  struct Restore {
    CashierSession& session;
    SetAside& aside;
    ~Restore() {
      session.current_ = std::move(aside.check);
      session.catalog_ = std::move(aside.catalog);
    }
  } restore{*this, aside};
  return action();
}

template <class Result>
void CashierSession::onCheckLater(const std::string& checkId, std::function<void(std::function<void(Result)>)> action,
                                  std::function<void(Result)> done, Result notFound) {
  auto target = findCheck(checkId);
  if (!target) return done(std::move(notFound));
  const bool wasCurrent = current_ && current_->id == checkId;
  auto aside = std::make_shared<SetAside>(SetAside{wasCurrent ? std::nullopt : std::move(current_), catalog_});
  current_ = std::move(*target);
  catalog_ = catalogOf(*current_);
  auto restore = [this, aside] {
    if (aside->restored) return;
    aside->restored = true;
    current_ = std::move(aside->check);
    catalog_ = std::move(aside->catalog);
  };
  try {
    action([restore, done](Result result) {
      restore();
      done(std::move(result));
    });
  } catch (...) {
    restore();
    throw;
  }
}

} // namespace kuvel::domain
