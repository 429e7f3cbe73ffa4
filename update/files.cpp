/*
 * Wraps the POSIX calls the updater needs in functions that report failure through an error string
 * built by failure(). failure() reads errno, so it must be called straight after the call that
 * failed. UniqueFd carries descriptor ownership through these functions, and write_file_atomically
 * and FileLock are built from the smaller pieces.
 */
#include "update/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace chaxun::data {

namespace {

std::string failure(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

// Closes the descriptor held before taking the other's, which is left at -1.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

UniqueFd create_new_file(const std::string& path, std::string& error) {
  // O_EXCL makes creation fail when anything already exists at path.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) error = failure(path, "cannot create");
  return fd;
}

bool write_all(int fd, std::string_view bytes, const std::string& path, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = failure(path, "cannot write");
      return false;
    }
    // A short write drops only what was written, and the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool sync_path(const std::string& path, std::string& error) {
  // Opening read-only lets this also fsync a directory.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd || ::fsync(fd.get()) != 0) {
    error = failure(path, "cannot sync");
    return false;
  }
  return true;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string part = path + ".part";
  ::unlink(part.c_str());
  {
    // A leftover .part was unlinked just before, because create_new_file refuses an existing file.
    // The inner scope closes the descriptor before the rename.
    UniqueFd fd = create_new_file(part, error);
    if (!fd) return false;
    if (!write_all(fd.get(), bytes, part, error) || ::fsync(fd.get()) != 0) {
      // When write_all succeeded, the failure was fsync's, which had set no message yet.
      if (error.empty()) error = failure(part, "cannot sync");
      ::unlink(part.c_str());
      return false;
    }
  }
  // rename replaces path in one step. On failure the synced .part is removed, and path keeps its
  // old content.
  if (::rename(part.c_str(), path.c_str()) != 0) {
    error = failure(path, "cannot rename into place");
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

bool read_small_file(const std::string& path, std::string& out, std::string& error) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    error = failure(path, "cannot open");
    return false;
  }
  out.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = failure(path, "cannot read");
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool FileLock::try_lock(const std::string& path, std::string& error) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) {
    error = failure(path, "cannot open the lock file");
    return false;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another data update or rollback is running (" + path + " is locked); try again when it has ended"
                                 : failure(path, "cannot lock");
    return false;
  }
  // The descriptor moves into the member, so the lock lasts as long as this FileLock; the lock
  // file itself is never removed.
  fd_ = std::move(fd);
  return true;
}

}  // namespace chaxun::data
