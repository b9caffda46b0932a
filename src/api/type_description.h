#pragma once
// The shape of a record type as data, built from its description (record.h): what the client
// generator writes as TypeScript and what the params fuzzer and the method tests walk.
#include "api/record_json.h"
#include "catalog/catalog.h"

#include <boost/describe/enumerators.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include <string_view>
#include <vector>

// Names of the records lower levels describe that the screens receive.
namespace kuvel {
KUVEL_RECORD_NAME(GroupRef)
KUVEL_RECORD_NAME(ModifierOption)
KUVEL_RECORD_NAME(ModifierGroup)
KUVEL_RECORD_NAME(Category)
KUVEL_RECORD_NAME(TaxRow)
} // namespace kuvel
namespace kuvel::domain {
KUVEL_RECORD_NAME(Check)
KUVEL_RECORD_NAME(CheckLine)
KUVEL_RECORD_NAME(CardDetails)
KUVEL_RECORD_NAME(CheckPayment)
KUVEL_RECORD_NAME(CheckReceipt)
KUVEL_RECORD_NAME(CheckAdjustment)
KUVEL_RECORD_NAME(CheckRound)
KUVEL_RECORD_NAME(KitchenTicket)
KUVEL_RECORD_NAME(CheckTotals)
KUVEL_RECORD_NAME(ParkedSale)
KUVEL_RECORD_NAME(KitchenNote)
KUVEL_RECORD_NAME(ExternalOrder)
KUVEL_RECORD_NAME(Loyalty)
KUVEL_RECORD_NAME(IssuedVoucher)
KUVEL_RECORD_NAME(RedeemedVoucher)
KUVEL_RECORD_NAME(Courier)
} // namespace kuvel::domain

namespace kuvel::api {

struct TypeDesc;

struct MemberDesc {
  std::string_view name;
  const TypeDesc* type = nullptr;
  bool optional = false; // may be left out (and is null when given empty)
};

struct TypeDesc {
  enum class Kind { Null, Text, Boolean, Integer, Number, Enum, List, Map, Record, Nullable, Outcome, Any, AnyRecord, AnyList };
  Kind kind = Kind::Any;
  std::string_view name; // records named in the generated client
  std::vector<std::string_view> options; // of an enumeration
  std::vector<MemberDesc> members;       // of a record
  const TypeDesc* element = nullptr;     // of a list, map, nullable or outcome
};

template <class T> const TypeDesc& typeOf();

namespace detail {

template <class T> constexpr std::string_view recordName() {
  if constexpr (requires { apiRecordName(std::type_identity<T>{}); }) return apiRecordName(std::type_identity<T>{});
  else return {};
}

template <class T> void fill(TypeDesc& desc) {
  using namespace record_json;
  using Kind = TypeDesc::Kind;
  if constexpr (std::is_same_v<T, std::nullptr_t>) desc.kind = Kind::Null;
  else if constexpr (std::is_same_v<T, boost::json::value>) desc.kind = Kind::Any;
  else if constexpr (std::is_same_v<T, boost::json::object>) desc.kind = Kind::AnyRecord;
  else if constexpr (std::is_same_v<T, boost::json::array>) desc.kind = Kind::AnyList;
  else if constexpr (IsOutcome<T>::value) {
    desc.kind = Kind::Outcome;
    desc.element = &typeOf<std::remove_cvref_t<decltype(*std::declval<T>().value())>>();
  } else if constexpr (IsOptional<T>::value) {
    desc.kind = Kind::Nullable;
    desc.element = &typeOf<typename T::value_type>();
  } else if constexpr (IsEdit<T>::value) {
    desc.kind = Kind::Nullable;
    desc.element = &typeOf<std::remove_cvref_t<decltype(*std::declval<T>().value)>>();
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TimePoint>) desc.kind = Kind::Text;
  else if constexpr (std::is_same_v<T, bool>) desc.kind = Kind::Boolean;
  else if constexpr (std::is_integral_v<T>) desc.kind = Kind::Integer;
  else if constexpr (std::is_floating_point_v<T>) desc.kind = Kind::Number;
  else if constexpr (isEnum<T>) {
    desc.kind = Kind::Enum;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) { desc.options.push_back(e.name); });
  } else if constexpr (IsVector<T>::value) {
    desc.kind = Kind::List;
    desc.element = &typeOf<typename T::value_type>();
  } else if constexpr (IsTextMap<T>::value) {
    desc.kind = Kind::Map;
    desc.element = &typeOf<typename T::mapped_type>();
  } else {
    static_assert(isRecord<T>, "no description for this type");
    desc.kind = Kind::Record;
    desc.name = recordName<T>();
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>>([&](auto member) {
      using Member = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
      desc.members.push_back({member.name, &typeOf<Member>(), (IsOptional<Member>::value && !IsNullable<Member>::value) || IsEdit<Member>::value});
    });
  }
}

} // namespace detail

// One description per type, built on first use. A record that contains itself further down gets
// the description under construction, so recursive records work. Core thread only.
template <class T> const TypeDesc& typeOf() {
  static TypeDesc desc;
  static bool filled = false;
  if (!filled) {
    filled = true;
    detail::fill<T>(desc);
  }
  return desc;
}

} // namespace kuvel::api
