/*
 * Declares one parser per shape of setting value. Three factories build parsers from bounds or
 * allowed words, and each named function parses one setting's stored JSON into a possibly
 * normalised value, or gives nothing to reject it. wholeNumber reads a whole JSON number as an
 * integer. The registry in settings.cpp pairs each setting key with one of these parsers.
 */
#pragma once
// The parsers of the settings registry, one per shape of value.
#include "catalog/settings.h"

#include <initializer_list>

namespace kuvel::setting_rules {

SettingParser integerRange(std::int64_t low, std::int64_t high);
SettingParser oneOf(std::initializer_list<std::string_view> values);
SettingParser boolean();

std::optional<boost::json::value> scaleFlags(const boost::json::value& v);
std::optional<boost::json::value> discountLimits(const boost::json::value& v);
std::optional<boost::json::value> rolePermissions(const boost::json::value& v);
std::optional<boost::json::value> hubUrl(const boost::json::value& v);
std::optional<boost::json::value> staffPin(const boost::json::value& v);
std::optional<boost::json::value> slipFooter(const boost::json::value& v);
std::optional<boost::json::value> hiddenCategories(const boost::json::value& v);
std::optional<boost::json::value> successMessage(const boost::json::value& v);
std::optional<boost::json::value> numberRange(const boost::json::value& v);
std::optional<boost::json::value> acquirers(const boost::json::value& v);
std::optional<boost::json::value> departments(const boost::json::value& v);
std::optional<boost::json::value> tags(const boost::json::value& v);
std::optional<boost::json::value> noteGroups(const boost::json::value& v);
std::optional<boost::json::value> exemptionCodes(const boost::json::value& v);
std::optional<boost::json::value> pictureLibrary(const boost::json::value& v);
std::optional<boost::json::value> posTreasury(const boost::json::value& v);
std::optional<boost::json::value> updateWindow(const boost::json::value& v);

// A JSON number that is a whole number, as an integer.
std::optional<std::int64_t> wholeNumber(const boost::json::value& v);

} // namespace kuvel::setting_rules
