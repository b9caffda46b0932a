/*
 * Runs a cupsd instance private to the test. The constructor lays out spool, cache, state and log
 * folders and two configuration files in a temporary folder, spawns cupsd, points CUPS_SERVER at
 * its Unix socket, and polls that socket until it accepts connections. addRawQueue and
 * addDriverQueue then create queues through lpadmin, which reaches the server through CUPS_SERVER.
 * Each queue sends its jobs to a socket device on a loopback port, such as a LoopbackServer's. The
 * destructor stops the daemon and unsets CUPS_SERVER, which belongs to the whole process.
 */
#pragma once
// A CUPS server of the test's own: configuration, spool and socket in a temporary folder, and
// CUPS_SERVER pointing at it for the life of the object.
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kuvel::test {

class PrivateCupsd {
public:
  PrivateCupsd() {
    const auto& dir = folder_.path();
    // The filters and backends run as another user and must reach the spool.
    std::filesystem::permissions(dir, std::filesystem::perms::all & ~std::filesystem::perms::others_write & ~std::filesystem::perms::group_write);
    // The create_directory calls are needed because cups-files.conf below names these folders as
    // the request, cache, state and log locations.
    for (const char* sub : {"spool", "cache", "state", "log"}) std::filesystem::create_directory(dir / sub);
    socket_ = (dir / "cups.sock").string();
    // The server listens only on the socket file, and the Location and Policy blocks allow every
    // request without authentication, so lpadmin can add queues.
    std::ofstream(dir / "cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Puts every path cupsd writes under the temporary folder, e.g. the request root and temp
    // directory both go to spool.
    std::ofstream(dir / "cups-files.conf") << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string() << "\nCacheDir "
                                           << (dir / "cache").string() << "\nStateDir " << (dir / "state").string() << "\nTempDir "
                                           << (dir / "spool").string() << "\nErrorLog " << (dir / "log/error_log").string() << "\nAccessLog "
                                           << (dir / "log/access_log").string() << "\nPageLog " << (dir / "log/page_log").string() << "\n";
    // -f keeps cupsd in the foreground, so pid_ is the daemon itself and the destructor can signal
    // it and wait for it.
    std::vector<std::string> command{"cupsd", "-f", "-c", (dir / "cupsd.conf").string(), "-s", (dir / "cups-files.conf").string()};
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "cupsd", nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("cupsd cannot be started");
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    // lpadmin needs the socket to accept connections, so the constructor returns only once it
    // does, or throws after ten seconds.
    waitUntilListening();
  }
  // waitpid reaps cupsd before folder_ is destroyed, which happens after this body runs.
  ~PrivateCupsd() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::unsetenv("CUPS_SERVER");
  }
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // A queue without a driver: jobs reach the device as they were sent.
  void addRawQueue(const std::string& name, std::uint16_t port) { lpadmin({"-p", name, "-E", "-v", deviceUri(port)}); }

  // A queue whose driver is described by the PPD file.
  void addDriverQueue(const std::string& name, std::uint16_t port, const std::string& ppd) { lpadmin({"-p", name, "-E", "-v", deviceUri(port), "-P", ppd}); }

  const std::filesystem::path& folder() const { return folder_.path(); }

private:
  static std::string deviceUri(std::uint16_t port) { return "socket://127.0.0.1:" + std::to_string(port); }

  // A nonzero exit throws, so a test cannot go on with a queue that was not created.
  void lpadmin(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "lpadmin");
    if (runProgram(arguments).status != 0) throw std::runtime_error("lpadmin failed");
  }

  void waitUntilListening() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // copy writes no terminator; the zeroed struct and the length cap of one less than the
      // buffer keep a trailing zero.
      socket_.copy(address.sun_path, sizeof address.sun_path - 1);
      // Each try uses a fresh socket and closes it whatever the outcome.
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (up) return;
      // With 20 ms between tries, the ten-second deadline allows about 500 attempts.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("cupsd did not start listening");
  }

  TempFolder folder_;
  std::string socket_;
  pid_t pid_ = -1;
};

} // namespace kuvel::test
