// Data files held in memory and bounds-checked reads from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace chaxun::sites {

// A view of bytes whose every read is checked against its end: a read that
// would reach past it gives nullopt (or an empty view) instead of bytes.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteView(std::string_view bytes)
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

  // Little-endian unsigned integers of 1 to 4 bytes at `offset`; nullopt when
  // they do not all lie inside. Inline, as the big-endian ones below.
  std::optional<std::uint32_t> u8(std::size_t offset) const { return le(offset, 1); }
  std::optional<std::uint32_t> u16le(std::size_t offset) const { return le(offset, 2); }
  std::optional<std::uint32_t> u24le(std::size_t offset) const { return le(offset, 3); }
  std::optional<std::uint32_t> u32le(std::size_t offset) const { return le(offset, 4); }
  // Eight bytes little-endian.
  std::optional<std::uint64_t> u64le(std::size_t offset) const;
  // Big-endian unsigned integers of 2 and 4 bytes at `offset`; nullopt when
  // they do not all lie inside. Inline: tries read millions of them.
  std::optional<std::uint32_t> u16be(std::size_t offset) const {
    if (offset > size_ || size_ - offset < 2) return std::nullopt;
    return (std::uint32_t{data_[offset]} << 8) | data_[offset + 1];
  }
  std::optional<std::uint32_t> u32be(std::size_t offset) const {
    if (offset > size_ || size_ - offset < 4) return std::nullopt;
    return (std::uint32_t{data_[offset]} << 24) | (std::uint32_t{data_[offset + 1]} << 16) |
           (std::uint32_t{data_[offset + 2]} << 8) | data_[offset + 3];
  }

  // `length` bytes from `offset`; nullopt when they do not all lie inside.
  std::optional<std::string_view> bytes(std::size_t offset, std::size_t length) const;
  // The bytes from `offset` up to (not including) the first zero byte;
  // nullopt when `offset` is outside or no zero byte follows before the end.
  std::optional<std::string_view> c_string(std::size_t offset) const;

 private:
  std::optional<std::uint32_t> le(std::size_t offset, std::size_t n) const {
    if (offset > size_ || size_ - offset < n) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = n; i-- > 0;) value = (value << 8) | data_[offset + i];
    return value;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A whole data file, read into memory owned by this object when it is
// opened. Nothing is mapped: a file that is changed, truncated or removed on
// disk afterwards does not affect the bytes held, so a reader can never fault
// on them. (The name is historical.)
class MappedFile {
 public:
  // Reads all of `path`. nullopt when it cannot be opened or read, or when it
  // grows while being read; `error` then says why, naming the file. An empty
  // file gives an empty view. While a DataVerification exists on the calling
  // thread (data_manifest.h), the bytes read are also checked against its
  // manifest, and a mismatch gives nullopt with `error` naming the file.
  static std::optional<MappedFile> open(const std::string& path, std::string& error);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() = default;

  ByteView view() const { return ByteView(bytes_.get(), size_); }
  std::size_t size() const { return size_; }

 private:
  MappedFile(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// True when a file (or anything) exists at `path`.
bool file_exists(const std::string& path);

}  // namespace chaxun::sites
