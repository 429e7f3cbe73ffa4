// Readers of the three IP location files, each over a read-only mapping. Every
// offset read from a file is checked against its end: a file whose header,
// index or pointers do not fit is refused when it is opened, and a look-up that
// meets a bad pointer later answers nothing instead of reading outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/common/mapped_file.h"

namespace chaxun::sites {

// One location, UTF-8. Any field may be empty.
struct IpLocation {
  std::string country;
  std::string province;
  std::string city;
  std::string isp;
};

// ip2region.db: an 8-byte super block (first and last index entry offsets),
// a header index, data records (4-byte city id, then "country|region|province|
// city|isp" in UTF-8, "0" for an unknown field) and 12-byte index entries
// (start, end, data pointer: length in the top byte, offset in the low three).
// A trailing "Created by ... at YYYY/MM/DD" line gives the data date.
class Ip2RegionReader {
 public:
  // Opens and checks `path`: nullopt with `error` naming the file when it
  // cannot be read, the super block is short or its index does not fit, or an
  // entry's data lies outside the file or the entries are out of order.
  static std::optional<Ip2RegionReader> open(const std::string& path, std::string& error);

  std::uint32_t record_count() const { return count_; }
  // "YYYY-MM-DD", or "" when the file does not say.
  const std::string& data_date() const { return date_; }
  // The raw "country|region|province|city|isp" text of the range holding
  // `ip`; nullopt when no range holds it.
  std::optional<std::string_view> find_raw(std::uint32_t ip) const;
  // The same, split, with "0" fields left empty.
  std::optional<IpLocation> find(std::uint32_t ip) const;

 private:
  explicit Ip2RegionReader(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
  std::string date_;
};

// The raw texts of one record of a qqwry.dat-style file: the place text
// and the area text (ISP or note), in the file's encoding.
struct WryTexts {
  std::string_view place;
  std::string_view area;
};

// qqwry.dat: the first 8 bytes hold the offsets of the first and last 7-byte
// index records (start address, 3-byte record offset); a record is the end
// address, then the place and area texts in GBK, each written out, or
// redirected (mode 1: the whole location, mode 2: one text) through 3-byte
// offsets. The last record's area names the data date ("2024年01月17日IP数据").
class QqwryReader {
 public:
  // Opens and checks `path` (header, index inside the file and in order,
  // every record offset inside the file); nullopt with `error` naming the file.
  static std::optional<QqwryReader> open(const std::string& path, std::string& error);

  std::uint32_t record_count() const { return count_; }
  const std::string& data_date() const { return date_; }
  // The GBK texts of the range holding `ip`; nullopt when none holds it or
  // the record cannot be read inside the file.
  std::optional<WryTexts> find_raw(std::uint32_t ip) const;
  // The same as a location: a place text starting with a Chinese province is
  // split into 中国, the province and the rest; other places stay whole in
  // `country`. The area becomes the ISP (" CZ88.NET", the file's "unknown",
  // becomes empty).
  std::optional<IpLocation> find(std::uint32_t ip) const;

 private:
  explicit QqwryReader(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
  std::string date_;
};

// ipv6wry.db: "IPDB", version (2 bytes), pointer width (1 byte), address
// width (1 byte, 8: the upper 64 bits), record count and index offset
// (8 bytes each), then at 32 the offset of the version text ("20210511").
// Index entries are the 8-byte address and a pointer; records as in qqwry.dat
// but in UTF-8, the place text's parts (country, province, city, county)
// separated by tabs.
class Ipv6WryReader {
 public:
  static std::optional<Ipv6WryReader> open(const std::string& path, std::string& error);

  std::uint32_t record_count() const { return count_; }
  const std::string& data_date() const { return date_; }
  // The UTF-8 texts of the range holding the address whose upper 64 bits are
  // `high`; nullopt when the record cannot be read.
  std::optional<WryTexts> find_raw(std::uint64_t high) const;
  std::optional<IpLocation> find(std::uint64_t high) const;

 private:
  explicit Ipv6WryReader(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  std::uint64_t index_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t pointer_width_ = 3;
  std::string date_;
};

// "YYYY-MM-DD" from the first three digit runs of `text` (year of 4 digits,
// month and day of 1 or 2), "" when they are not a plausible date.
std::string date_from_digits(std::string_view text);

}  // namespace chaxun::sites
