#pragma once
// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share) / com.kuvel.device, and the disk
// store's folder `kv` inside it. Both are private to the user (mode 0700). On Windows the folder
// is com.kuvel.device in the user's roaming application data (%APPDATA%).
#include <filesystem>

namespace kuvel::host {

// Throws std::runtime_error when no user folder can be found.
std::filesystem::path dataFolder();

inline std::filesystem::path storeFolder(const std::filesystem::path& data) { return data / "kv"; }

// Creates `kv` with all missing parents; throws std::system_error on failure.
void createStoreFolder(const std::filesystem::path& data);

} // namespace kuvel::host
