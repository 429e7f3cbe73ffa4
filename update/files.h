// The file operations the updater builds on: each either does its whole job
// or reports why not, with the path and the system's reason in `error`.
#pragma once

#include <string>
#include <string_view>

namespace chaxun::data {

// Owns one file descriptor; closes it when destroyed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Creates `path` (which must not exist yet) for writing, mode 0644.
UniqueFd create_new_file(const std::string& path, std::string& error);

// Writes all of `bytes` (retrying short writes and EINTR). False on any error
// (ENOSPC included), with `error` naming `path`.
bool write_all(int fd, std::string_view bytes, const std::string& path, std::string& error);

// fsync of the file or directory at `path`.
bool sync_path(const std::string& path, std::string& error);

// Writes `bytes` to `path` through a new file beside it, synced, then renamed
// over `path`: readers see the old or the new content, never part of one.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error);

// The whole content of a file; false when it cannot be read.
bool read_small_file(const std::string& path, std::string& out, std::string& error);

// Holds an exclusive flock on a file while alive. try_lock fails at once,
// with `error` saying so, when another process (or another open of the file
// in this one) holds it.
class FileLock {
 public:
  bool try_lock(const std::string& path, std::string& error);

 private:
  UniqueFd fd_;
};

}  // namespace chaxun::data
