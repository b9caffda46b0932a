/*
 * Finds the user's data folder from the XDG variables and makes the store folder inside it,
 * restricting both folders to their owner.
 */
#include "host/data_folder.h"

#include "host/identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace kuvel::host {

std::filesystem::path dataFolder() {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / kIdentifier;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / kIdentifier;
  throw std::runtime_error("no user data folder: neither XDG_DATA_HOME nor HOME is set");
}

void createStoreFolder(const std::filesystem::path& data) {
  std::filesystem::create_directories(storeFolder(data));
  // Creating the folders honours the umask, so both folders get 0700 explicitly, even when they
  // already existed.
  for (const auto& folder : {data, storeFolder(data)}) {
    if (::chmod(folder.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category());
  }
}

} // namespace kuvel::host
