#pragma once
// update_check and update_install: the release an update address offers, and its installation.
#include "host/release.h"

#include <boost/json/value.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::host {

struct UpdateSettings {
  std::string publicKey;         // base64 of the minisign public key file that signs updates
  std::filesystem::path program; // the installed program an update replaces
  std::vector<std::string> restartArguments;
  std::string target = "linux";
  std::string arch;               // the architecture this program was built for
  std::string bundleType = "executable";
  // Starts the program once this process has ended.
  std::function<void(const std::filesystem::path& program, const std::vector<std::string>& arguments)> startAfterExit;
  // Ends the process with status 0, so the supervisor steps aside.
  std::function<void()> exitProcess;
};

// The compiled-in key, the running executable, and the real hand-over.
UpdateSettings updateSettingsForThisProgram();

// The update address with its placeholders replaced, also when the braces are percent-encoded.
// Throws CommandError "güncelleme adresi geçersiz: {reason}" when it is not an absolute address.
std::string updateAddress(const std::string& endpoint, const UpdateSettings& settings);

// The release newer than this program, or nothing.
std::optional<Release> checkForUpdate(const std::string& endpoint, const UpdateSettings& settings);

boost::json::value updateCheck(const std::string& endpoint, const UpdateSettings& settings);

// Downloads, verifies and installs a newer release, then hands over; null when there is none.
boost::json::value updateInstall(const std::string& endpoint, const UpdateSettings& settings);

// The platform part: replaces `program` in one step with `content`, executable.
void replaceProgram(const std::filesystem::path& program, const std::string& content);
void startWhenThisProcessEnds(const std::filesystem::path& program, const std::vector<std::string>& arguments);
std::filesystem::path runningExecutable();

} // namespace kuvel::host
