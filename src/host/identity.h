#pragma once
// The application's identity, fixed at build time.
namespace kuvel::host {

inline constexpr const char* kIdentifier = "com.kuvel.device";
inline constexpr const char* kProductName = "Rimo Vevez";
inline constexpr const char* kVersion = "0.2.0";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Rimo";
inline constexpr int kWindowWidth = 1366;
inline constexpr int kWindowHeight = 800;

} // namespace kuvel::host
