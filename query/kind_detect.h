// What a query line asks about, told from its shape alone: a mobile number or
// prefix, an area code, an IP address, a domain, an ID card number, a postal
// code or a place name. Pure; never throws; no data files are read.
#pragma once

#include <optional>
#include <string_view>

namespace chaxun::query {

enum class QueryKind {
  kEmpty,     // nothing but blanks
  kUnknown,   // none of the shapes below
  kMobile,    // 11-digit mobile number (also +86, dashed, spaced, full-width) or its first 7 digits
  kAreaCode,  // "0519", "010", "0519-88888888"
  kIp,        // an IPv4 or IPv6 address (also with a scheme, port or path around it)
  kDomain,    // a domain name with at least one dot ("www.example.com", "http://example.com/a")
  kIdCard,    // 15 digits, or 17 digits and a digit or X
  kPostal,    // a six-digit postal code or a place name (any text with non-ASCII bytes)
};

// The kind's name as written in output and accepted by --kind: "mobile",
// "area-code", "ip", "domain", "idcard", "postal", "unknown", "empty".
std::string_view kind_name(QueryKind kind);

// The kind --kind names: the names above but "unknown" and "empty" (and
// "domain", which is asked as "ip"). nullopt for any other text.
std::optional<QueryKind> parse_kind_name(std::string_view name);

// The kind `line` asks about. Blanks and control bytes at both ends are
// ignored. The rules, first match wins:
//   an address parse_ip_address accepts                   -> kIp
//   +86/0086 and 11 digits, or 11 digits starting with 1  -> kMobile
//   7 digits starting with 1                              -> kMobile (a prefix)
//   15 or 18 digits, 17 digits and X/x                    -> kIdCard
//   6 digits                                              -> kPostal
//   0 and 2-3 more digits, alone or before a "-"          -> kAreaCode
//   an address or a dotted domain parse_ip_query finds    -> kIp / kDomain
//   any byte >= 0x80 (a place name in UTF-8 or GBK)       -> kPostal
// Digits may be full-width and grouped by the separators people type
// ("139 1234 5678", "139-1234-5678").
QueryKind detect_kind(std::string_view line);

}  // namespace chaxun::query
