/*
 * Reads a data file whole into a heap buffer and gives bounds-checked reads of it. open reads the
 * descriptor to its end into a buffer sized from fstat plus one spare byte, passes the bytes to
 * DataVerification::check, and only then hands them to a MappedFile, which owns them. Every
 * ByteView read checks the offset first and then the bytes left after it, so no sum of offset and
 * length can wrap.
 */
#include "service/common/mapped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "service/common/data_manifest.h"

namespace chaxun::sites {

std::optional<std::uint64_t> ByteView::u64le(std::size_t offset) const {
  const auto low = u32le(offset);
  // The guard keeps offset + 4 from wrapping. For example, u64le(2) on a 10-byte view joins bytes
  // 6-9 as the high half with bytes 2-5 as the low half.
  const auto high = offset <= SIZE_MAX - 4 ? u32le(offset + 4) : std::nullopt;
  if (!low || !high) return std::nullopt;
  return (std::uint64_t{*high} << 32) | *low;
}

std::optional<std::string_view> ByteView::bytes(std::size_t offset, std::size_t length) const {
  // For example, bytes(8, 4) on 10 bytes gives nullopt, and bytes(10, 0) gives an empty view.
  if (offset > size_ || size_ - offset < length) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(data_ + offset), length);
}

std::optional<std::string_view> ByteView::c_string(std::size_t offset) const {
  if (offset >= size_) return std::nullopt;
  // memchr searches only up to the view's end, so text with no zero byte gives nullopt instead of
  // a read past it.
  const void* zero = std::memchr(data_ + offset, 0, size_ - offset);
  if (zero == nullptr) return std::nullopt;
  const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (data_ + offset));
  return std::string_view(reinterpret_cast<const char*>(data_ + offset), length);
}

namespace {

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<MappedFile> MappedFile::open(const std::string& path, std::string& error) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  // The size is what fstat says; the file may shrink while it is read (then
  // fewer bytes are kept, and the readers' checks see a short file) but it
  // must not grow past it, which would leave a torn copy.
  const auto expected = static_cast<std::size_t>(info.st_size);
  // The one byte beyond fstat's size is how growth is seen: a file of exactly that size stops with
  // a zero read, while a grown one fills the spare byte.
  auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(expected + 1);
  std::size_t size = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd, bytes.get() + size, expected + 1 - size);
    // A read cut short by a signal is retried, not reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": cannot read: " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    if (size > expected) {
      error = path + ": the file grew while it was read";
      return std::nullopt;
    }
  }
  // The buffer is still owned here, so a failed check frees it.
  if (!DataVerification::check(path, ByteView(bytes.get(), size), error)) return std::nullopt;
  return MappedFile(std::move(bytes), size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace chaxun::sites
