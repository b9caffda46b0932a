// The Windows build has no HTTP client or signature check yet: http_request, update_check and
// update_install answer with an error instead of doing half their work.
#include "host/command_table.h"
#include "host/relay.h"
#include "host/updater.h"

namespace kuvel::host {
namespace {

[[noreturn]] void unavailable(const char* command) { throw CommandError(std::string(command) + " bu Windows sürümünde kullanılamıyor"); }

} // namespace

boost::json::value relayRequest(const Args&) { unavailable("http_request"); }
boost::json::value updateCheck(const std::string&, const UpdateSettings&) { unavailable("update_check"); }
boost::json::value updateInstall(const std::string&, const UpdateSettings&) { unavailable("update_install"); }

UpdateSettings updateSettingsForThisProgram() {
  UpdateSettings settings;
  settings.target = "windows";
  settings.arch = "x86_64";
  return settings;
}

} // namespace kuvel::host
