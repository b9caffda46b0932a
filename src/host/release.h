#pragma once
// The release description an update address answers with.
#include "host/semver.h"

#include <optional>
#include <string>

namespace kuvel::host {

struct Release {
  SemVer version;
  std::string versionText;
  std::optional<std::string> notes;
  std::string url;       // the update package
  std::string signature; // base64 of its minisign signature file
};

// `platform` is the target and architecture joined by "-". Throws CommandError with the
// description's failure text.
Release parseRelease(const std::string& body, const std::string& platform);

// Empty when `text` is an RFC 3339 date-time, else the reason it is not.
std::string rfc3339Problem(const std::string& text);

} // namespace kuvel::host
