// The disk store's file operations on POSIX systems.
#include "host/disk_store.h"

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

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::optional<std::string> readWhole(int dirFd, const char* name) {
  Fd file(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

} // namespace

boost::json::object DiskStore::load() const {
  boost::json::object result;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
  if (!dir) return result;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || name.ends_with(".tmp")) continue;
    auto key = keyOf(name);
    if (!key) continue;
    auto value = readWhole(dirFd, entry->d_name);
    if (!value || !isValidUtf8(*value)) continue;
    result[*key] = *value;
  }
  return result;
}

void DiskStore::set(std::string_view key, std::string_view value) {
  std::lock_guard lock(writeLock_);
  const auto finalPath = folder_ / fileName(key);
  const auto tempPath = folder_ / (fileName(key) + ".tmp");
  Fd file(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (file.fd < 0) throwLastOsError();
  std::size_t written = 0;
  while (written < value.size()) {
    const ssize_t n = ::write(file.fd, value.data() + written, value.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwLastOsError();
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(file.fd) != 0) throwLastOsError();
  if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) throwLastOsError();
  // Make the rename itself durable: the new name is an entry of the folder.
  Fd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd >= 0) ::fsync(folder.fd);
}

void DiskStore::remove(std::string_view key) {
  std::lock_guard lock(writeLock_);
  const auto path = folder_ / fileName(key);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;
  if (::unlink(path.c_str()) != 0) throwLastOsError();
}

} // namespace kuvel::host
