// IP addresses as the IP kind handles them: parsing the text a caller sends,
// canonical forms, and the special-purpose ranges that no location data
// describes (private, loopback, link-local, multicast, documentation, ...).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chaxun::sites {

// One IPv4 or IPv6 address. IPv4 is held in `v4` (host byte order);
// IPv6 in `v6` as 16 bytes in network order.
struct IpAddress {
  bool is_v6 = false;
  std::uint32_t v4 = 0;
  std::array<std::uint8_t, 16> v6{};

  // The embedded IPv4 address of an IPv4-mapped IPv6 address (::ffff:a.b.c.d);
  // nullopt for any other address.
  std::optional<std::uint32_t> mapped_v4() const;
};

// Strict dotted-quad IPv4 ("1.2.3.4": four decimal parts 0-255, no leading
// zeros, nothing else) or any IPv6 text inet_pton accepts (with an embedded
// dotted quad too). Any other text, a zero byte or more than 45 bytes gives
// nullopt.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// "114.114.114.114"; IPv6 in the RFC 5952 form inet_ntop writes ("240e::1",
// "::ffff:1.2.3.4").
std::string format_ip_address(const IpAddress& address);

// The special-purpose range an address lies in. kPublic is every address
// outside them (the ranges the location data describes).
enum class IpRange {
  kPublic,
  kThisNetwork,     // 0.0.0.0/8
  kPrivate,         // 10/8, 172.16/12, 192.168/16
  kSharedNat,       // 100.64/10 (carrier-grade NAT)
  kLoopback,        // 127/8, ::1
  kLinkLocal,       // 169.254/16, fe80::/10
  kProtocol,        // 192.0.0/24, 2001::/23 outside Teredo
  kDocumentation,   // 192.0.2/24, 198.51.100/24, 203.0.113/24, 2001:db8::/32, 3fff::/20
  kRelay6to4,       // 192.88.99/24
  kBenchmarking,    // 198.18/15
  kMulticast,       // 224/4, ff00::/8
  kReserved,        // 240/4 (but the broadcast address), IPv6 outside 2000::/3 not named here
  kBroadcast,       // 255.255.255.255
  kUnspecified,     // ::
  kNat64,           // 64:ff9b::/96
  kDiscard,         // 100::/64
  kTeredo,          // 2001::/32
  kSixToFour,       // 2002::/16
  kUniqueLocal,     // fc00::/7
  kSiteLocal,       // fec0::/10 (deprecated)
};

// The range of `address`. An IPv4-mapped IPv6 address takes the range of the
// IPv4 address inside it.
IpRange classify_ip(const IpAddress& address);

// A short ASCII name of the range for scripts ("public", "private", "loopback",
// "link-local", "documentation", ...).
std::string_view ip_range_id(IpRange range);

// The range's name (UTF-8), for example "私有地址（局域网）"; empty for kPublic.
std::string_view ip_range_name(IpRange range);

// ip_range_name as the pages show it (GBK), converted once.
std::string_view ip_range_name_gbk(IpRange range);

// What a caller asked for, taken apart.
struct IpQuery {
  enum class Type { kEmpty, kAddress, kDomain, kInvalid };
  Type type = Type::kEmpty;
  IpAddress address;   // kAddress
  std::string domain;  // kDomain: lower case, without a final "."
};

// Reads a query as the lookups send it (already percent-decoded, any bytes):
// trims blanks (space, tab, CR, LF, full-width space) at both ends, drops a
// leading "scheme://" (one before any "/", "?" or "#"), anything from the first "/", "?" or "#" on, a user part
// before "@", a port (":80" after an IPv4 address or a name, "[v6]:80"), and an
// IPv6 zone ("%eth0"). What remains is an address, a domain name (ASCII
// letters, digits, "-" and "_" in labels of 1 to 63 bytes, at most 253 bytes,
// its last label not all digits) or invalid. Never fails on any bytes.
IpQuery parse_ip_query(std::string_view text);

}  // namespace chaxun::sites
