// update_check and update_install against a loopback update service, with packages signed by
// Debian's minisign.
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/semver.h"
#include "host/worker_pool.h"
#include "support/loopback_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace kuvel::host;
using namespace kuvel::test;
namespace json = boost::json;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the file or truncates it.
void writeFile(const std::filesystem::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// -w0 keeps the base64 on one line, the form that the settings and release descriptions carry.
std::string base64Of(const std::filesystem::path& path) {
  auto result = runProgram({"base64", "-w0", path.string()});
  EXPECT_EQ(result.status, 0);
  return result.output;
}

// A minisign key pair in its own folder.
class SigningKey {
public:
  // -W makes a key without a password, so signing needs no input.
  SigningKey() {
    const auto result = runProgram({"minisign", "-G", "-W", "-p", (folder_ / "key.pub").string(), "-s", (folder_ / "key.sec").string()});
    EXPECT_EQ(result.status, 0) << result.output;
  }
  // The public key file as the update settings carry it.
  std::string publicKey() const { return base64Of(folder_ / "key.pub"); }
  // The signature file of `content`, base64 as a release description carries it.
  std::string sign(const std::string& content, bool legacy = false) const {
    // Each call overwrites "package" and "package.minisig" in the key's folder. -l makes the
    // legacy signature of the file itself; without it, minisign signs a hash of the file.
    writeFile(folder_ / "package", content);
    std::vector<std::string> command{"minisign", "-S", "-s", (folder_ / "key.sec").string(), "-m", (folder_ / "package").string(), "-t", "kuvel 0.3.0"};
    if (legacy) command.push_back("-l");
    const auto result = runProgram(command);
    EXPECT_EQ(result.status, 0) << result.output;
    return base64Of(folder_ / "package.minisig");
  }

private:
  TempFolder folder_;
};

// The update service: the release description at /update/..., the package at /package.
class UpdateService {
public:
  // Every request is logged. Targets under /update/ get releaseResponse, and any other target gets
  // package with packageStatus.
  UpdateService()
      : server_([this](int fd) {
          HttpRequestSeen request = readHttpRequest(fd);
          std::lock_guard lock(mutex_);
          seen_.push_back(request);
          if (request.target.starts_with("/update/")) writeAll(fd, releaseResponse);
          else writeAll(fd, httpResponse(packageStatus, package));
        }) {}

  // The placeholders are left for the updater to fill in, so the logged target shows what it made
  // of them.
  std::string endpoint() const { return server_.url("/update/{{target}}/{{arch}}/{{current_version}}"); }
  std::string packageUrl() const { return server_.url("/package"); }
  // A release description with the version, this service's package URL and the signature.
  void offer(const std::string& version, const std::string& signature) {
    releaseResponse = httpResponse(200, json::serialize(json::object{{"version", version}, {"url", packageUrl()}, {"signature", signature}}));
  }
  std::vector<HttpRequestSeen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // A 204 with no body means no update is on offer. Tests change these fields between calls.
  std::string releaseResponse = httpResponse(204, "");
  std::string package;
  int packageStatus = 200;

private:
  std::mutex mutex_;
  std::vector<HttpRequestSeen> seen_;
  LoopbackServer server_;
};

// folder is declared before program, which is built from it.
struct Updater {
  TempFolder folder;
  std::filesystem::path program = folder / "kuvel-device";
  std::vector<std::filesystem::path> started;
  int exits = 0;
  WorkerPool workers{2};
  CommandTable table{workers};

  // The program file starts as "old program", so a test can see whether it was replaced.
  // startAfterExit and exitProcess are replaced by recorders, so an install records the hand-over
  // instead of starting a program and ending the test process.
  explicit Updater(const std::string& publicKey) {
    writeFile(program, "old program");
    UpdateSettings settings = updateSettingsForThisProgram();
    settings.publicKey = publicKey;
    settings.program = program;
    settings.startAfterExit = [this](const std::filesystem::path& p, const std::vector<std::string>&) { started.push_back(p); };
    settings.exitProcess = [this] { ++exits; };
    addDeviceCommands(table, settings);
  }
  Outcome call(const std::string& command, const std::string& endpoint) { return table.callAndWait(command, json::object{{"endpoint", endpoint}}); }
};

} // namespace

TEST(UpdateAddress, PlaceholdersAreReplacedAlsoWhenPercentEncoded) {
  const UpdateSettings settings = updateSettingsForThisProgram();
  // {{target}} becomes linux, {{arch}} the settings' arch, and {{current_version}} 0.2.0 for this
  // program.
  EXPECT_EQ(updateAddress("https://bulut.example/v1/device-app/update/{{target}}/{{arch}}/{{current_version}}", settings),
            "https://bulut.example/v1/device-app/update/linux/" + settings.arch + "/0.2.0");
  // Percent-encoded braces are recognized in either hex case, %7B and %7b, and {{bundle_type}}
  // becomes executable.
  EXPECT_EQ(updateAddress("https://bulut.example/u/%7B%7Btarget%7D%7D/%7b%7bcurrent_version%7d%7d?kind={{bundle_type}}", settings),
            "https://bulut.example/u/linux/0.2.0?kind=executable");
}

TEST(UpdateAddress, ATextThatIsNotAnAbsoluteAddressIsRefusedWithTheParsersReason) {
  Updater updater("");
  // The cases are a blank text, a text without a scheme, a path alone, and a host with a space in
  // it.
  for (const char* endpoint : {"", "bulut.example/update", "/v1/update", "https://bulut example/"}) {
    const Outcome outcome = updater.call("update_check", endpoint);
    // The parser's reason follows the prefix, so only its presence is checked.
    EXPECT_TRUE(outcome.error.starts_with("güncelleme adresi geçersiz: ")) << endpoint << ": " << outcome.error;
    EXPECT_GT(outcome.error.size(), std::string("güncelleme adresi geçersiz: ").size());
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Numeric identifiers compare as numbers: beta.2 < beta.11 and 0.2 < 0.10. A numeric identifier
  // sorts below an alphanumeric one: alpha.1 < alpha.beta. A shorter prerelease sorts below a
  // longer one with the same start: alpha < alpha.1. Any prerelease sorts below its release.
  const char* ascending[] = {"0.1.9", "0.2.0-alpha", "0.2.0-alpha.1", "0.2.0-alpha.beta", "0.2.0-beta", "0.2.0-beta.2", "0.2.0-beta.11", "0.2.0-rc.1",
                             "0.2.0", "0.2.1", "0.10.0", "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*parseSemVer(ascending[i]), *parseSemVer(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
  }
  // Build metadata does not count in precedence.
  EXPECT_EQ(*parseSemVer("0.2.0+build.7"), *parseSemVer("0.2.0"));
  // Refused: a missing patch number, a leading zero in a number or a numeric prerelease, an empty
  // prerelease or build, a v prefix, a fourth number, and an empty part.
  for (const char* bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.0.0", "1..0", "1.0.0+"}) EXPECT_FALSE(parseSemVer(bad)) << bad;
}

TEST(UpdateCheck, AnswersOnlyANewerValidRelease) {
  UpdateService service;
  // update_check succeeds with no key configured.
  Updater updater("");
  const std::string url = service.packageUrl();
  struct Case {
    std::string response;
    std::string answer; // JSON text, or the error text
  };
  auto ok = [](const std::string& body) { return httpResponse(200, body, "Content-Type: application/json\r\n"); };
  const std::string release = R"("url":")" + url + R"(","signature":"c2ln")";
  // The program is 0.2.0, so an equal or older version answers null, as does a 204. A newer
  // prerelease counts as newer. An answer carries only version and notes, with notes null when
  // absent, and pub_date is checked but not passed on. In a platforms map the linux-x86_64 entry
  // supplies url and signature. February 30 is out of range. A v-prefixed version, a non-JSON body
  // and a 500 all give the same could-not-fetch error.
  const Case cases[] = {
      {httpResponse(204, ""), "null"},
      {ok(R"({"version":"0.2.0",)" + release + "}"), "null"},
      {ok(R"({"version":"0.1.9",)" + release + "}"), "null"},
      {ok(R"({"version":"0.2.1-rc.1",)" + release + "}"), R"({"version":"0.2.1-rc.1","notes":null})"},
      {ok(R"({"version":"0.3.0","notes":"Yenilikler","pub_date":"2026-05-01T03:00:00.5+03:00",)" + release + "}"),
       R"({"version":"0.3.0","notes":"Yenilikler"})"},
      {ok(R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"x","signature":"y"},"linux-x86_64":{)" + release + "}}}"),
       R"({"version":"0.3.0","notes":null})"},
      {ok(R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"x","signature":"y"}}})"),
       "the `url` field was not set on the updater response"},
      {ok(R"({"version":"0.3.0","url":"x"})"), "the `signature` field was not set on the updater response"},
      {ok(R"({"version":"0.3.0","pub_date":"2026-02-30T10:00:00Z",)" + release + "}"), "invalid value for `pub_date`: input is out of range"},
      {ok(R"({"version":"0.3.0","pub_date":"dün",)" + release + "}"), "invalid value for `pub_date`: input is not an RFC 3339 date-time"},
      {ok(R"({"version":"v0.3.0",)" + release + "}"), "Could not fetch a valid release JSON from the remote"},
      {ok("<html>"), "Could not fetch a valid release JSON from the remote"},
      {httpResponse(500, R"({"version":"0.3.0"})"), "Could not fetch a valid release JSON from the remote"},
  };
  // One service and one Updater serve all cases; only the release response changes between calls.
  for (const auto& c : cases) {
    service.releaseResponse = c.response;
    const Outcome outcome = updater.call("update_check", service.endpoint());
    EXPECT_EQ(outcome.ok ? json::serialize(outcome.value) : outcome.error, c.answer) << c.response;
  }
  // The first request shows the endpoint's placeholders filled in: target linux, this arch, and
  // version 0.2.0.
  EXPECT_TRUE(service.seen().at(0).target.ends_with("/update/linux/" + updateSettingsForThisProgram().arch + "/0.2.0"));
}

TEST(UpdateInstall, ASignedPackageReplacesTheProgramAndHandsOver) {
  SigningKey key;
  UpdateService service;
  service.package = "#!/bin/sh\necho new\n";
  // The signature is of the exact bytes the service serves.
  service.offer("0.3.0", key.sign(service.package));
  Updater updater(key.publicKey());

  const Outcome outcome = updater.call("update_install", service.endpoint());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(readFile(updater.program), service.package);
  struct stat info {};
  ASSERT_EQ(::stat(updater.program.c_str(), &info), 0);
  // The installed file is made executable, with mode 0755.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // The new program is handed over through startAfterExit, then exitProcess ends this one, each
  // called once.
  EXPECT_EQ(updater.started, std::vector<std::filesystem::path>{updater.program});
  EXPECT_EQ(updater.exits, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(updater.folder.path()), {}), 1); // no temporary file left
  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/package");
  // The release description is the first request and the package the second, which is downloaded
  // with Accept application/octet-stream.
  EXPECT_EQ(seen[1].headers.at("accept"), "application/octet-stream");
}

TEST(UpdateInstall, ALegacySignatureOfTheFileItselfIsAccepted) {
  SigningKey key;
  UpdateService service;
  service.package = "legacy";
  service.offer("0.3.0", key.sign(service.package, true));
  Updater updater(key.publicKey());
  ASSERT_TRUE(updater.call("update_install", service.endpoint()).ok);
  EXPECT_EQ(readFile(updater.program), "legacy");
}

TEST(UpdateInstall, NothingIsInstalledWithoutAValidSignatureByTheConfiguredKey) {
  SigningKey key, otherKey;
  const std::string package = "new program";
  const std::string good = key.sign(package);
  // The same signature file with one byte of the signature line changed.
  std::string decoded = runProgram({"sh", "-c", "echo " + good + " | base64 -d"}).output;
  // find('\n') ends the first line of the signature file, so 20 bytes later is inside the
  // signature line. Swapping A and B always changes that byte.
  const auto line = decoded.find('\n') + 20;
  decoded[line] = decoded[line] == 'A' ? 'B' : 'A';
  TempFolder scratch;
  writeFile(scratch / "bad.minisig", decoded);
  const std::string badSignature = base64Of(scratch / "bad.minisig");

  struct Case {
    const char* what;
    std::string served, signature, publicKey;
  };
  // Each case carries one fault: another key's signature, one byte appended to the package, the
  // altered signature, a signature that is not base64, or no key at all.
  const Case cases[] = {
      {"wrong key", package, otherKey.sign(package), key.publicKey()},
      {"tampered file", package + "!", good, key.publicKey()},
      {"bad signature", package, badSignature, key.publicKey()},
      {"not base64", package, "%%%", key.publicKey()},
      {"no key configured", package, good, ""},
  };
  // Each case gets a fresh service and Updater, so an earlier case cannot leave an installed
  // program behind.
  for (const auto& c : cases) {
    UpdateService service;
    service.package = c.served;
    service.offer("0.3.0", c.signature);
    Updater updater(c.publicKey);
    const Outcome outcome = updater.call("update_install", service.endpoint());
    EXPECT_FALSE(outcome.ok) << c.what;
    EXPECT_TRUE(outcome.error.starts_with("update signature refused: ")) << c.what << ": " << outcome.error;
    // The old program stays in place, and nothing is started or exited.
    EXPECT_EQ(readFile(updater.program), "old program") << c.what;
    EXPECT_TRUE(updater.started.empty()) << c.what;
    EXPECT_EQ(updater.exits, 0) << c.what;
  }
}

TEST(UpdateInstall, AFailedDownloadInstallsNothing) {
  SigningKey key;
  UpdateService service;
  service.packageStatus = 404;
  // The download fails before the signature matters, so the HTTP status appears in the error.
  service.offer("0.3.0", key.sign(""));
  Updater updater(key.publicKey());
  EXPECT_EQ(updater.call("update_install", service.endpoint()).error, "Download request failed with status: 404");
  EXPECT_EQ(readFile(updater.program), "old program");

  // With no release on offer, install succeeds with null and changes nothing.
  service.releaseResponse = httpResponse(204, "");
  const Outcome none = updater.call("update_install", service.endpoint());
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_null());
}

// The real hand-over: kuvel-hostctl installs, ends with 0, and the new program starts after it.
TEST(UpdateInstall, TheNewProgramStartsOnceTheOldProcessHasEnded) {
  SigningKey key;
  TempFolder folder;
  const auto marker = folder / "started";
  UpdateService service;
  // The new program writes its parent process id and its arguments to marker, so the file's
  // existence shows that it ran.
  service.package = "#!/bin/sh\necho \"$PPID $*\" > " + marker.string() + "\n";
  service.offer("0.3.0", key.sign(service.package));
  const auto program = folder / "kuvel-device";
  writeFile(program, "old program");

  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("KUVEL_INSTALLED_PROGRAM", program.c_str(), 1);
  ::setenv("KUVEL_UPDATE_PUBLIC_KEY", key.publicKey().c_str(), 1);
  // kuvel-hostctl inherits the variables set just above, naming its data folder, the file to
  // replace, and the key to trust.
  const auto result = runProgram({KUVEL_HOSTCTL, "update_install", json::serialize(json::object{{"endpoint", service.endpoint()}})}, true);
  ::unsetenv("KUVEL_INSTALLED_PROGRAM");
  ::unsetenv("KUVEL_UPDATE_PUBLIC_KEY");
  EXPECT_EQ(result.status, 0) << result.output;
  // A successful install prints nothing.
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(readFile(program), service.package);

  // The new program starts after kuvel-hostctl has ended, so its marker may appear some time after
  // runProgram returns. It is polled every 20 ms for up to 10 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(marker));
}
