// Readers of the IP location files (qqwry.ipdb, ip2region.db), each owning its
// MappedFile. Every offset read from a file is checked against its end: a file
// whose header, index or pointers do not fit is refused when it is opened, and
// a look-up that meets a bad pointer later answers nothing instead of reading
// outside.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/common/mapped_file.h"

namespace chaxun::sites {

// One location, UTF-8. Any field may be empty. The texts are views into the
// data file of the reader that found them: valid while that reader lives.
struct IpLocation {
  std::string_view country{};       // a country only ("美国", "中国")
  std::string_view province{};      // province or state ("江苏", "弗吉尼亚州")
  std::string_view city{};
  std::string_view district{};
  std::string_view isp{};           // the network's carrier or owner ("电信", "AT&T")
  std::string_view owner{};         // a note on the range's user ("DNS服务器")
  std::string_view country_code{};  // ISO 3166-1 alpha-2 ("CN", "US"), as the data gives it
  std::string_view area{};          // what the data names instead of a country: a region
                                    // wider than one ("亚太地区") or no place ("IANA", "保留地址")

  bool operator==(const IpLocation&) const = default;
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
  // The same, split, with "0" fields left empty; a region or registry name
  // ("亚太地区", "IANA") in `area` instead of `country`, a province equal to
  // it left out.
  std::optional<IpLocation> find(std::uint32_t ip) const;

 private:
  explicit Ip2RegionReader(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
  // Per 16-bit block t of addresses, the first entry starting at or above
  // t << 16 (65537 values, the last one count_).
  std::vector<std::uint32_t> top_;
  std::string date_;
};

// An ipdb file: a 4-byte big-endian length, a JSON header of that length
// ("node_count", "fields", "languages" {"CN": 0}, "build" as a Unix time,
// "total_size": the bytes after the header, "v4node": the IPv4 subtree's
// node), then `node_count` trie nodes of two 4-byte big-endian children each
// (bit 0, bit 1) and the data area. A
// child below node_count is a node; node_count means no data; above it, the
// child points at the record at (child - node_count) in the data area: a
// 2-byte big-endian length, then the fields of every language, tab-separated,
// UTF-8. IPv6 addresses walk the trie from node 0 by their 128 bits, IPv4
// addresses from the node of ::ffff:0:0/96 by their 32 bits.
class IpdbReader {
 public:
  // Opens and checks `path`: nullopt with `error` naming the file when it
  // cannot be read, the header is short, not JSON or lacks node_count or
  // fields, total_size does not match the file, the nodes do not fit, the
  // header's v4node (when given) is not the node of ::ffff:0:0/96, a
  // node's child is a node at or before it (writers put children after their
  // node; this also rules out loops) or a child points at a record that does
  // not lie inside the file. One pass over the nodes, in file order.
  static std::optional<IpdbReader> open(const std::string& path, std::string& error);

  // Distinct records the trie points at, and the ranges (trie leaves with a
  // record) under the IPv4 node and elsewhere.
  std::uint32_t record_count() const { return records_; }
  std::uint32_t ipv4_range_count() const { return ipv4_ranges_; }
  std::uint32_t ipv6_range_count() const { return ipv6_ranges_; }
  // The header's build time as a UTC date "YYYY-MM-DD"; "" without one.
  const std::string& data_date() const { return date_; }

  // The whole record (every language's fields, tab-separated) of the range
  // holding the IPv4 address `ip` (host order) or the IPv6 address `ip`
  // (network order; ::ffff:a.b.c.d is the IPv4 address); nullopt when no
  // range holds it.
  std::optional<std::string_view> find_raw(std::uint32_t ip) const;
  std::optional<std::string_view> find_raw(const std::array<std::uint8_t, 16>& ip) const;
  // The same as a location, from the first language that names its fields
  // ("CN" when there is one). A name without a country code that is a region
  // or a registry ("亚太地区", "IANA", "保留地址") goes to `area`, not
  // `country`. nullopt too when every field is empty.
  std::optional<IpLocation> find(std::uint32_t ip) const;
  std::optional<IpLocation> find(const std::array<std::uint8_t, 16>& ip) const;

 private:
  explicit IpdbReader(MappedFile file) : file_(std::move(file)) {}
  // The child reached from `from` by the `count` bits of `bit(i)`, stopping
  // at a leaf; nullopt when the walk ends on a node or on no data.
  template <typename Bit>
  std::optional<std::string_view> walk(std::uint32_t from, int count, Bit bit) const;
  // The node or leaf value reached from `from` by the `count` bits of
  // `bit(i)`, stopping at a leaf; nullopt when a node cannot be read.
  template <typename Bit>
  std::optional<std::uint32_t> descend(std::uint32_t from, int count, Bit bit) const;
  // The record a leaf value points at; nullopt for a node, no data, or none.
  std::optional<std::string_view> record_of(std::optional<std::uint32_t> value) const;
  std::optional<IpLocation> location(std::optional<std::string_view> record) const;

  MappedFile file_;
  std::size_t nodes_ = 0;  // offset of node 0
  std::size_t data_ = 0;   // offset of the data area
  std::uint32_t node_count_ = 0;
  std::uint32_t v4_root_ = 0;  // the child value at ::ffff:0:0/96
  // The value reached from v4_root_ by each 16-bit IPv4 prefix (empty when it
  // could not be built): an IPv4 look-up walks only the last 16 bits.
  std::vector<std::uint32_t> v4_top_;
  std::uint32_t records_ = 0;
  std::uint32_t ipv4_ranges_ = 0;
  std::uint32_t ipv6_ranges_ = 0;
  // Field positions of the chosen language in a record, -1 when not given.
  int country_ = -1, province_ = -1, city_ = -1, district_ = -1, owner_ = -1, isp_ = -1, country_code_ = -1;
  std::string date_;
};

// "YYYY-MM-DD" from the first three digit runs of `text` (year of 4 digits,
// month and day of 1 or 2), "" when they are not a plausible date.
std::string date_from_digits(std::string_view text);

}  // namespace chaxun::sites
