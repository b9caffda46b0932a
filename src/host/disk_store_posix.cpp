// The disk store's file operations on POSIX systems.
#include "host/disk_store.h"

#include "host/disk_files.h"

#include "host/os_error.h"
#include "host/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace kuvel::host {
namespace {

// Owns one descriptor and closes it when it leaves scope, so every early return or thrown error
// below releases it; copying is deleted so no descriptor is closed twice.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Opens name relative to the folder descriptor and reads it to the end; any failure gives nullopt
// instead of an error, so callers skip the file. O_NOFOLLOW refuses a symbolic link as the last
// name, and the S_ISREG check turns away folders and devices.
std::optional<std::string> readWhole(int dirFd, const char* name) {
  Fd file(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried; any other error drops the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

} // namespace

boost::json::object DiskStore::loadFiles() const {
  boost::json::object result;
  // closedir runs when dir leaves scope; a folder that cannot be opened gives an empty object.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
  if (!dir) return result;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    // Values that set or commit left half written end in .tmp and are never reported.
    if (name == "." || name == ".." || name.ends_with(".tmp")) continue;
    auto key = keyOf(name);
    if (!key) continue;
    auto value = readWhole(dirFd, entry->d_name);
    if (!value || !isValidUtf8(*value)) continue;
    result[*key] = *value;
  }
  return result;
}

namespace files {
namespace {

// write may accept fewer bytes than asked, so the loop resumes where it stopped; EINTR retries and
// any other error throws.
void writeAll(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwLastOsError();
    written += static_cast<std::size_t>(n);
  }
}

} // namespace

std::optional<std::string> read(const std::filesystem::path& path) { return readWhole(AT_FDCWD, path.c_str()); }

void write(const std::filesystem::path& path, std::string_view content, bool flush) {
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (file.fd < 0) throwLastOsError();
  writeAll(file.fd, content);
  // set asks for the flush; commit and settleJournal pass false and rely on the journal and a
  // later flushFolder.
  if (flush && ::fsync(file.fd) != 0) throwLastOsError();
}

void appendFlushed(const std::filesystem::path& path, std::string_view content) {
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (file.fd < 0) throwLastOsError();
  writeAll(file.fd, content);
  // fdatasync flushes the appended bytes and the new size; commit treats the batch as durable once
  // this returns.
  if (::fdatasync(file.fd) != 0) throwLastOsError();
}

void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwLastOsError();
}

void removeIfPresent(const std::filesystem::path& path) {
  struct stat info {};
  // A failed stat counts as absence, so removing a missing key does nothing; only a failed unlink
  // throws.
  if (::stat(path.c_str(), &info) != 0) return;
  if (::unlink(path.c_str()) != 0) throwLastOsError();
}

void flushFolder(const std::filesystem::path& folder, const std::set<std::string>& names) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return;
#ifdef __linux__
  // One call for every file written since the last checkpoint, however many there are.
  if (!names.empty() && ::syncfs(dir.fd) != 0) throwLastOsError();
#else
  // Outside Linux each named file is opened and flushed by itself; a name that no longer opens,
  // such as a removed key, is passed over.
  for (const auto& name : names) {
    Fd file(::openat(dir.fd, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd >= 0 && ::fsync(file.fd) != 0) throwLastOsError();
  }
#endif
  ::fsync(dir.fd);
}

} // namespace files
} // namespace kuvel::host
