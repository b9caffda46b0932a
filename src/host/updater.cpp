/*
 * Checks an update address for a newer release and installs it. updateAddress validates the
 * address and fills its doubled-brace placeholders. checkForUpdate fetches and parses the release
 * and keeps it only when its version is above kVersion. updateInstall then downloads the package,
 * verifies its minisign signature against the configured public key, replaces the program,
 * arranges the restart and ends the process, in that order.
 */
#include "host/updater.h"

#include "host/command_table.h"
#include "host/http_client.h"
#include "host/identity.h"
#include "host/minisign.h"

#include <boost/json/object.hpp>
#include <boost/url/parse.hpp>

namespace json = boost::json;

namespace kuvel::host {
namespace {

// Caps the release JSON at 10 MiB; the package below is capped at 1 GiB.
constexpr std::uint64_t kReleaseLimit = 10485760;
constexpr std::uint64_t kPackageLimit = 1ull << 30;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` (such as "{"
  // becoming "%7B") is not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

bool isSuccess(unsigned status) { return status >= 200 && status < 300; }

} // namespace

std::string updateAddress(const std::string& endpoint, const UpdateSettings& settings) {
  // Braces are not allowed in an address; they stand percent-encoded, as an address parser writes them.
  std::string text = endpoint;
  replaceAll(text, "{", "%7B");
  replaceAll(text, "}", "%7D");
  // Lowercase escapes are raised to uppercase so both spellings match the "%7B%7B" search below;
  // "{{arch}}" becomes "%7B%7Barch%7D%7D" and then the arch value.
  replaceAll(text, "%7b", "%7B");
  replaceAll(text, "%7d", "%7D");
  if (auto parsed = boost::urls::parse_absolute_uri(text); !parsed) throw CommandError("güncelleme adresi geçersiz: " + parsed.error().message());
  const std::pair<const char*, std::string> values[] = {
      {"current_version", kVersion}, {"target", settings.target}, {"arch", settings.arch}, {"bundle_type", settings.bundleType}};
  // Values are inserted after validation, as given, without percent-encoding.
  for (const auto& [name, value] : values) replaceAll(text, std::string("%7B%7B") + name + "%7D%7D", value);
  return text;
}

std::optional<Release> checkForUpdate(const std::string& endpoint, const UpdateSettings& settings) {
  HttpCall call;
  call.method = "GET";
  call.url = updateAddress(endpoint, settings);
  call.headers = {{"Accept", "application/json"}};
  call.bodyLimit = kReleaseLimit;
  const HttpAnswer answer = httpExchange(call);
  // 204 means no update and is tested before the general success range.
  if (answer.status == 204) return std::nullopt;
  if (!isSuccess(answer.status) || !answer.body) throw CommandError("Could not fetch a valid release JSON from the remote");
  Release release = parseRelease(*answer.body, settings.target + "-" + settings.arch);
  // An equal or lower version yields nothing, so only a strictly newer release is returned.
  if (release.version <= *parseSemVer(kVersion)) return std::nullopt;
  return release;
}

json::value updateCheck(const std::string& endpoint, const UpdateSettings& settings) {
  auto release = checkForUpdate(endpoint, settings);
  if (!release) return nullptr;
  // Null when no newer release exists; otherwise the version text as the server sent it, and notes
  // or null.
  return json::object{{"version", release->versionText}, {"notes", release->notes ? json::value(*release->notes) : json::value(nullptr)}};
}

json::value updateInstall(const std::string& endpoint, const UpdateSettings& settings) {
  auto release = checkForUpdate(endpoint, settings);
  if (!release) return nullptr;

  HttpCall download;
  download.method = "GET";
  download.url = release->url;
  download.headers = {{"Accept", "application/octet-stream"}};
  download.timeout = std::chrono::minutes(30);
  download.bodyLimit = kPackageLimit;
  const HttpAnswer answer = httpExchange(download);
  if (!isSuccess(answer.status)) throw CommandError("Download request failed with status: " + std::to_string(answer.status));
  if (!answer.body) throw CommandError("the update package was cut off or is too large");

  const auto signatureFile = decodeBase64(release->signature);
  const auto publicKeyFile = decodeBase64(settings.publicKey);
  if (!signatureFile) throw CommandError("update signature refused: the signature is not base64");
  // An empty key counts as not configured, whatever it would decode to.
  if (settings.publicKey.empty() || !publicKeyFile) throw CommandError("update signature refused: no update public key is configured");
  verifyMinisign(*answer.body, *signatureFile, *publicKeyFile);

  // The program file is replaced before the restart is arranged, and the process ends last, so the
  // restarted program is the new file.
  replaceProgram(settings.program, *answer.body);
  settings.startAfterExit(settings.program, settings.restartArguments);
  settings.exitProcess();
  return nullptr;
}

} // namespace kuvel::host
