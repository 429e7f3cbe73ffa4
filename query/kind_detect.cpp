/*
 * Classifies a query line by its shape alone. detect_kind trims the line and accepts an exact IP
 * address first. It then normalizes the text with number_as_typed and matches digit counts for
 * mobile, ID card, postal and area-code shapes. Only after that does it fall back to
 * parse_ip_query and to any non-ASCII byte. kind_name and parse_kind_name share the kNames table,
 * so a name listed there is both written in output and, except for "unknown" and "empty", accepted
 * by --kind.
 */
#include "query/kind_detect.h"

#include <algorithm>
#include <array>
#include <string>

#include "service/common/typed_number.h"
#include "service/ip/ip_address.h"
#include "text/ascii.h"

namespace chaxun::query {
namespace {

struct Named {
  QueryKind kind;
  std::string_view name;
};

// kUnknown and kEmpty are listed so that kind_name can write them; parse_kind_name skips both.
constexpr std::array<Named, 8> kNames = {{
    {QueryKind::kMobile, "mobile"},
    {QueryKind::kAreaCode, "area-code"},
    {QueryKind::kIp, "ip"},
    {QueryKind::kDomain, "domain"},
    {QueryKind::kIdCard, "idcard"},
    {QueryKind::kPostal, "postal"},
    {QueryKind::kUnknown, "unknown"},
    {QueryKind::kEmpty, "empty"},
}};

// Three or four bytes, a leading 0, all ASCII digits: "010" and "0519" qualify, "01" and "05190"
// do not.
bool is_area_code(std::string_view digits) {
  return digits.size() >= 3 && digits.size() <= 4 && digits[0] == '0' && all_ascii_digits(digits);
}

}  // namespace

std::string_view kind_name(QueryKind kind) {
  for (const Named& n : kNames) {
    if (n.kind == kind) return n.name;
  }
  // Reached only for a kind not listed in kNames.
  return "unknown";
}

std::optional<QueryKind> parse_kind_name(std::string_view name) {
  for (const Named& n : kNames) {
    // "domain" is accepted but returned as kIp, because a domain is answered by the IP lookup.
    if (n.name == name && n.kind != QueryKind::kUnknown && n.kind != QueryKind::kEmpty)
      return n.kind == QueryKind::kDomain ? QueryKind::kIp : n.kind;
  }
  return std::nullopt;
}

QueryKind detect_kind(std::string_view line) {
  const std::string_view query = trim_ascii_controls(line);
  if (query.empty()) return QueryKind::kEmpty;
  // An exact address is matched before any digit rule, so it never reaches them.
  if (sites::parse_ip_address(query)) return QueryKind::kIp;

  const std::string typed = sites::number_as_typed(query);
  std::string_view digits = typed;
  bool international = false;
  // "+8613912345678" is 14 bytes, 3 + 11, so digits becomes "13912345678" and international is
  // set; the 0086 form needs 15 bytes. An international number is then never a 7-digit prefix, an
  // ID card, a postal code or an area code.
  for (const std::string_view country : {std::string_view("+86"), std::string_view("0086")}) {
    if (digits.starts_with(country) && digits.size() == country.size() + 11) {
      digits.remove_prefix(country.size());
      international = true;
    }
  }
  // Dots group a mobile number ("139.1234.5678") but make other digits an
  // address or a version ("256.1.1.1" is no postal code).
  const bool dotted = query.find('.') != std::string_view::npos;
  if (!digits.empty() && all_ascii_digits(digits)) {
    if (dotted) {
      if (digits.size() == 11 && digits[0] == '1') return QueryKind::kMobile;
    } else if ((digits.size() == 11 || (digits.size() == 7 && !international)) && digits[0] == '1') return QueryKind::kMobile;
    if (!international && !dotted) {
      if (digits.size() == 15 || digits.size() == 18) return QueryKind::kIdCard;
      if (digits.size() == 6) return QueryKind::kPostal;
      if (is_area_code(digits)) return QueryKind::kAreaCode;
    }
  }
  // Reached for dotted input too, and for any 18-byte input that is not all digits:
  // "11010519491231002X" is 17 digits and then an X, in either case.
  if (digits.size() == 18 && all_ascii_digits(digits.substr(0, 17)) && ascii_upper(digits[17]) == 'X')
    return QueryKind::kIdCard;
  // Only the part before the first dash is tested, so "0519-88888888" is an area code whatever
  // follows the dash.
  if (const std::size_t dash = query.find('-'); dash != std::string_view::npos) {
    const std::string before = sites::number_as_typed(query.substr(0, dash));
    if (is_area_code(before)) return QueryKind::kAreaCode;
  }
  const sites::IpQuery ip = sites::parse_ip_query(query);
  if (ip.type == sites::IpQuery::Type::kAddress) return QueryKind::kIp;
  // A dotless domain such as "localhost" falls through to the non-ASCII rule or kUnknown.
  if (ip.type == sites::IpQuery::Type::kDomain && ip.domain.find('.') != std::string::npos) return QueryKind::kDomain;
  if (std::any_of(query.begin(), query.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return QueryKind::kPostal;
  return QueryKind::kUnknown;
}

}  // namespace chaxun::query
