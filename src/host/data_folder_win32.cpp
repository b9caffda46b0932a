/*
 * Puts the data folder inside the roaming application data folder; the store folder is created
 * with default permissions.
 */
#include "host/data_folder.h"

#include "host/identity.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <stdexcept>

namespace kuvel::host {

std::filesystem::path dataFolder() {
  wchar_t* roaming = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
  // The buffer is freed on every path, including failure, and only after the returned path has
  // been built from it.
  std::unique_ptr<wchar_t, void (*)(void*)> owned(roaming, ::CoTaskMemFree);
  if (FAILED(result)) throw std::runtime_error("no user data folder: the roaming application data folder is unknown");
  return std::filesystem::path(roaming) / kIdentifier;
}

void createStoreFolder(const std::filesystem::path& data) { std::filesystem::create_directories(storeFolder(data)); }

} // namespace kuvel::host
