// Installing an update on POSIX systems: the new program is written beside the installed one and
// renamed over it, so the installed program is always either the old or the new one, complete.
#include "host/updater.h"

#include "host/os_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kuvel::host {
namespace {

void check(bool ok) {
  if (!ok) throwLastOsError();
}

} // namespace

void replaceProgram(const std::filesystem::path& program, const std::string& content) {
  const std::filesystem::path installed = std::filesystem::weakly_canonical(program);
  std::string temporary = (installed.parent_path() / ("." + installed.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  check(fd >= 0);
  try {
    for (std::size_t done = 0; done < content.size();) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      check(n > 0);
      done += static_cast<std::size_t>(n);
    }
    check(::fchmod(fd, 0755) == 0);
    check(::fsync(fd) == 0);
    check(::close(fd) == 0);
    check(::rename(temporary.c_str(), installed.c_str()) == 0);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  const int folder = ::open(installed.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void startWhenThisProcessEnds(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  // A detached waiter holds the read end of a pipe whose write end only this process holds; the
  // end of this process closes it, and the waiter then becomes the new program.
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int ends[2];
  check(::pipe2(ends, O_CLOEXEC) == 0);
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::system_error(error, std::generic_category());
  }
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    ::close(ends[1]);
    char byte;
    for (;;) {
      const ssize_t n = ::read(ends[0], &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close_range(3, UINT_MAX, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  // ends[1] stays open on purpose until the process ends.
}

std::filesystem::path runningExecutable() { return std::filesystem::read_symlink("/proc/self/exe"); }

} // namespace kuvel::host
