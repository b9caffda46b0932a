#include "host/autostart.h"

#include "host/identity.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kuvel::host {
namespace {

// Quotes a path for the Exec key of a desktop entry: inside double quotes, `"`, `` ` ``, `$` and
// `\` are escaped with a backslash, and `%` is doubled because it starts a field code.
std::string execQuoted(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The desktop entry format itself escapes backslashes in string values once more.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

} // namespace

std::filesystem::path configHomeFromEnvironment() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".config";
  throw std::runtime_error("no user configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
}

Autostart::Autostart(std::filesystem::path configHome, std::filesystem::path executable)
    : entry_(configHome / "autostart" / (std::string(kIdentifier) + ".desktop")), executable_(std::move(executable)) {}

bool Autostart::isEnabled() const { return std::filesystem::exists(entry_); }

void Autostart::enable() const {
  std::filesystem::create_directories(entry_.parent_path());
  const auto temp = entry_.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << kProductName << "\n"
        << "Exec=" << execQuoted(executable_.string()) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.close();
    if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category());
  }
  std::filesystem::rename(temp, entry_);
}

void Autostart::disable() const { std::filesystem::remove(entry_); }

} // namespace kuvel::host
