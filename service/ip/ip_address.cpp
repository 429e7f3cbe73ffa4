/*
 * Turns query text into addresses or domain names, writes addresses back as text, and sorts
 * addresses into special-purpose ranges with names for scripts and pages. parse_ip_query trims the
 * raw text and strips URL parts from it, then tries parse_ip_address (strict dotted quad first,
 * inet_pton for IPv6) and falls back to valid_domain. classify_ip sends IPv4 and IPv4-mapped IPv6
 * addresses through one first-match table and other IPv6 addresses through a second. ip_range_id,
 * ip_range_name and ip_range_name_gbk turn the result into text; the GBK names are converted once
 * and kept for the life of the program.
 */
#include "service/ip/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "encoding/lossy_text.h"
#include "text/ascii.h"

namespace chaxun::sites {

std::optional<std::uint32_t> IpAddress::mapped_v4() const {
  if (!is_v6) return std::nullopt;
  for (int i = 0; i < 10; ++i) {
    if (v6[i] != 0) return std::nullopt;
  }
  if (v6[10] != 0xFF || v6[11] != 0xFF) return std::nullopt;
  return (std::uint32_t{v6[12]} << 24) | (std::uint32_t{v6[13]} << 16) | (std::uint32_t{v6[14]} << 8) | v6[15];
}

namespace {

bool is_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t start = i;
    std::uint32_t part = 0;
    while (i < text.size() && is_ascii_digit(text[i]) && i - start < 3) part = part * 10 + static_cast<std::uint32_t>(text[i++] - '0');
    const std::size_t digits = i - start;
    if (digits == 0 || part > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // 45 bytes is INET6_ADDRSTRLEN less its terminator, the longest IPv6 text with an embedded
  // dotted quad.
  if (text.empty() || text.size() > 45) return std::nullopt;
  IpAddress address;
  if (const auto v4 = parse_ipv4(text)) {
    address.v4 = *v4;
    return address;
  }
  if (text.find(':') == std::string_view::npos) return std::nullopt;
  // The filter rejects zero bytes before the copy into a NUL-terminated string, so inet_pton sees
  // the whole text and not a prefix cut at an embedded zero.
  for (char c : text) {
    if (!is_hex(c) && c != ':' && c != '.') return std::nullopt;
  }
  const std::string terminated(text);
  if (::inet_pton(AF_INET6, terminated.c_str(), address.v6.data()) != 1) return std::nullopt;
  address.is_v6 = true;
  return address;
}

std::string format_ip_address(const IpAddress& address) {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (address.is_v6) {
    if (::inet_ntop(AF_INET6, address.v6.data(), buffer, sizeof buffer) == nullptr) return {};
    return buffer;
  }
  // Dotted decimal, written in place: every query's answer holds one.
  // (At most 15 bytes; the bound is checked so that no reading of the code
  // can find a write past the buffer.)
  char* at = buffer;
  char* const end = buffer + sizeof buffer;
  // Octets are taken from the top down (shifts 24, 16, 8, 0), and a dot goes before each octet but
  // the first.
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24 && at != end) *at++ = '.';
    at = std::to_chars(at, end, (address.v4 >> shift) & 0xFF).ptr;
  }
  return std::string(buffer, at);
}

namespace {

// True when the top `bits` bits of `value` equal those of `prefix`.
bool in_v4(std::uint32_t value, std::uint32_t prefix, int bits) {
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (value & mask) == (prefix & mask);
}

constexpr std::uint32_t v4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

IpRange classify_v4(std::uint32_t ip) {
  struct Row {
    std::uint32_t prefix;
    int bits;
    IpRange range;
  };
  static constexpr Row kRows[] = {
      {v4(0, 0, 0, 0), 8, IpRange::kThisNetwork},      {v4(10, 0, 0, 0), 8, IpRange::kPrivate},
      {v4(100, 64, 0, 0), 10, IpRange::kSharedNat},    {v4(127, 0, 0, 0), 8, IpRange::kLoopback},
      {v4(169, 254, 0, 0), 16, IpRange::kLinkLocal},   {v4(172, 16, 0, 0), 12, IpRange::kPrivate},
      {v4(192, 0, 0, 0), 24, IpRange::kProtocol},      {v4(192, 0, 2, 0), 24, IpRange::kDocumentation},
      {v4(192, 88, 99, 0), 24, IpRange::kRelay6to4},   {v4(192, 168, 0, 0), 16, IpRange::kPrivate},
      {v4(198, 18, 0, 0), 15, IpRange::kBenchmarking}, {v4(198, 51, 100, 0), 24, IpRange::kDocumentation},
      {v4(203, 0, 113, 0), 24, IpRange::kDocumentation}, {v4(224, 0, 0, 0), 4, IpRange::kMulticast},
      {v4(255, 255, 255, 255), 32, IpRange::kBroadcast}, {v4(240, 0, 0, 0), 4, IpRange::kReserved},
  };
  for (const Row& row : kRows) {
    if (in_v4(ip, row.prefix, row.bits)) return row.range;
  }
  return IpRange::kPublic;
}

// True when the top `bits` bits of `address` equal those of `prefix` (16 bytes).
bool in_v6(const std::array<std::uint8_t, 16>& address, const std::array<std::uint8_t, 16>& prefix, int bits) {
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    // The prefix length is used up a byte at a time. For fe80::/10, byte 0 is compared under 0xFF,
    // then byte 1 under 0xC0 (0xFF << 6 cut to a byte), and the loop stops once bits drops below
    // one. With 128 bits, all 16 bytes are compared.
    const std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
    if ((address[i] & mask) != (prefix[i] & mask)) return false;
  }
  return true;
}

IpRange classify_v6(const std::array<std::uint8_t, 16>& a) {
  using Bytes = std::array<std::uint8_t, 16>;
  struct Row {
    Bytes prefix;
    int bits;
    IpRange range;
  };
  // Here too the first match wins. The Teredo /32 row comes before 2001::/23, so 2001:0::/32 is
  // classed Teredo and the rest of the /23 is classed protocol. Each row lists only its leading
  // bytes; the rest of the array is zero.
  static const Row kRows[] = {
      {Bytes{}, 128, IpRange::kUnspecified},
      {Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128, IpRange::kLoopback},
      {Bytes{0x00, 0x64, 0xFF, 0x9B}, 96, IpRange::kNat64},
      {Bytes{0x01, 0x00}, 64, IpRange::kDiscard},
      {Bytes{0x20, 0x01, 0x0D, 0xB8}, 32, IpRange::kDocumentation},
      {Bytes{0x3F, 0xFF}, 20, IpRange::kDocumentation},
      {Bytes{0x20, 0x01, 0x00, 0x00}, 32, IpRange::kTeredo},
      {Bytes{0x20, 0x01}, 23, IpRange::kProtocol},
      {Bytes{0x20, 0x02}, 16, IpRange::kSixToFour},
      {Bytes{0xFC}, 7, IpRange::kUniqueLocal},
      {Bytes{0xFE, 0x80}, 10, IpRange::kLinkLocal},
      {Bytes{0xFE, 0xC0}, 10, IpRange::kSiteLocal},
      {Bytes{0xFF}, 8, IpRange::kMulticast},
  };
  for (const Row& row : kRows) {
    if (in_v6(a, row.prefix, row.bits)) return row.range;
  }
  // Global unicast is 2000::/3; IANA keeps everything else.
  return (a[0] & 0xE0) == 0x20 ? IpRange::kPublic : IpRange::kReserved;
}

}  // namespace

IpRange classify_ip(const IpAddress& address) {
  if (!address.is_v6) return classify_v4(address.v4);
  if (const auto mapped = address.mapped_v4()) return classify_v4(*mapped);
  return classify_v6(address.v6);
}

std::string_view ip_range_id(IpRange range) {
  switch (range) {
    case IpRange::kPublic: return "public";
    case IpRange::kThisNetwork: return "this-network";
    case IpRange::kPrivate: return "private";
    case IpRange::kSharedNat: return "shared-nat";
    case IpRange::kLoopback: return "loopback";
    case IpRange::kLinkLocal: return "link-local";
    case IpRange::kProtocol: return "protocol-assignments";
    case IpRange::kDocumentation: return "documentation";
    case IpRange::kRelay6to4: return "6to4-relay";
    case IpRange::kBenchmarking: return "benchmarking";
    case IpRange::kMulticast: return "multicast";
    case IpRange::kReserved: return "reserved";
    case IpRange::kBroadcast: return "broadcast";
    case IpRange::kUnspecified: return "unspecified";
    case IpRange::kNat64: return "nat64";
    case IpRange::kDiscard: return "discard-only";
    case IpRange::kTeredo: return "teredo";
    case IpRange::kSixToFour: return "6to4";
    case IpRange::kUniqueLocal: return "unique-local";
    case IpRange::kSiteLocal: return "site-local";
  }
  // Reached only for a value outside the named enumerators, which then reads as "reserved".
  return "reserved";
}

std::string_view ip_range_name(IpRange range) {
  switch (range) {
    case IpRange::kPublic: return "";
    case IpRange::kThisNetwork: return "本网络地址";
    case IpRange::kPrivate:
      return "私有地址（局域网）";
    case IpRange::kSharedNat: return "运营商级NAT共享地址";
    case IpRange::kLoopback: return "本机回环地址";
    case IpRange::kLinkLocal: return "链路本地地址";
    case IpRange::kProtocol: return "IETF协议分配地址";
    case IpRange::kDocumentation: return "文档示例地址";
    case IpRange::kRelay6to4: return "6to4中继任播地址";
    case IpRange::kBenchmarking: return "网络测试地址";
    case IpRange::kMulticast: return "组播地址";
    case IpRange::kReserved: return "保留地址";
    case IpRange::kBroadcast: return "广播地址";
    case IpRange::kUnspecified: return "未指定地址";
    case IpRange::kNat64: return "NAT64转换地址";
    case IpRange::kDiscard: return "丢弃地址";
    case IpRange::kTeredo: return "Teredo隧道地址";
    case IpRange::kSixToFour: return "6to4隧道地址";
    case IpRange::kUniqueLocal:
      return "唯一本地地址（局域网）";
    case IpRange::kSiteLocal:
      return "站点本地地址（已废弃）";
  }
  return "";
}

std::string_view ip_range_name_gbk(IpRange range) {
  // The table is indexed by the enumerator's value, so it relies on the ranges being numbered 0 to
  // kSiteLocal in declaration order. The lambda runs once, on the first call, and the returned
  // views point into strings that live until the program ends.
  constexpr auto kRanges = static_cast<std::size_t>(IpRange::kSiteLocal) + 1;  // kSiteLocal is the last range
  static const std::array<std::string, kRanges> names = [] {
    std::array<std::string, kRanges> out;
    for (std::size_t i = 0; i < kRanges; ++i) out[i] = utf8_to_gbk_lossy(ip_range_name(static_cast<IpRange>(i)));
    return out;
  }();
  return names[static_cast<std::size_t>(range)];
}

namespace {

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";  // full-width space (GBK)

std::string_view trim_query(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
      text.remove_prefix(1);
    } else if (text.substr(0, 2) == kFullWidthSpace) {
      text.remove_prefix(2);
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == kFullWidthSpace) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

// Labels are split on '.' and checked in turn. The loop runs while start <= size, so a trailing
// dot or ".." yields an empty label and fails. Only lower-case letters pass, so the caller
// lower-cases first.
bool valid_domain(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  std::string_view last;
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view label = name.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      const bool ok = is_ascii_digit(c) || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
      if (!ok) return false;
    }
    last = label;
    start = end + 1;
  }
  // A name whose last label is all digits would be read as a short IPv4 form.
  return !all_ascii_digits(last);
}

}  // namespace

IpQuery parse_ip_query(std::string_view text) {
  IpQuery query;
  std::string_view rest = trim_query(text);
  if (rest.empty()) return query;
  query.type = IpQuery::Type::kInvalid;
  if (rest.size() > 300) return query;
  // A scheme only at the front: "a.com/r?u=http://b.com" asks for a.com.
  if (const std::size_t scheme = rest.find("://");
      scheme != std::string_view::npos && rest.find_first_of("/?#") == scheme + 1)
    rest.remove_prefix(scheme + 3);
  if (const std::size_t cut = rest.find_first_of("/?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    // "[v6]" or "[v6]:port"
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return query;
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() != ':') return query;
    rest = rest.substr(1, close - 1);
  } else if (std::count(rest.begin(), rest.end(), ':') == 1) {
    rest = rest.substr(0, rest.find(':'));  // host:port
  }
  // The zone is cut only when a colon remains, that is from IPv6 text; "a%b.com" keeps its '%' and
  // then fails as a domain.
  if (const std::size_t zone = rest.find('%'); zone != std::string_view::npos && rest.find(':') != std::string_view::npos) {
    rest = rest.substr(0, zone);
  }
  if (const auto address = parse_ip_address(rest)) {
    query.type = IpQuery::Type::kAddress;
    query.address = *address;
    return query;
  }
  if (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  std::string lower(rest);
  for (char& c : lower) c = ascii_lower(c);
  if (valid_domain(lower)) {
    query.type = IpQuery::Type::kDomain;
    query.domain = std::move(lower);
  }
  return query;
}

}  // namespace chaxun::sites
