// The IP kind's service face: the answer page /ips.asp shows (code page 936),
// the /api/ip response around the answer's JSON, and the address echo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/common/kind.h"
#include "service/ip/ip_answer.h"

namespace chaxun::sites {

// The answer page (GBK). The lookups show two lines from it: after the first
// ">>" up to "</font>" the address (for a domain "name -> address"), and after
// "本站主数据：" up to "</li>" the location ("美国 弗吉尼亚州 AT&T（纯真IP库
// 2026-09-16）": country or area, province, city, district, ISP and owner, a
// part equal to the one before it left out), the range's name, or what went
// wrong. Data texts go in as they are (see page_data_text), the echoed query
// made plain (see page_text).
Response ip_page(const IpAnswer& answer);

// write_ip_json as the /api/ip response: 200, or 400 for an empty or invalid
// query, 404 for a name that does not resolve or an address outside the data,
// 503 when the data is not installed or the resolver is busy, 504 when it
// timed out.
Response ip_json(const IpAnswer& answer);

// What the address echo answers: `remote` as the caller's address (an
// IPv4-mapped IPv6 address as plain IPv4); for a loopback caller the first of
// `interface_addresses` when there is one. No line end.
std::string own_address(std::string_view remote, const std::vector<std::string>& interface_addresses);

// The machine's interface addresses that are up and not loopback: IPv4 first,
// then global IPv6 (link-local ones left out), in the order the system lists
// them. Empty when there are none or they cannot be listed.
std::vector<std::string> interface_addresses();

// `gbk` made safe and plain for a page line: "&", "<", ">" become their
// full-width forms, control bytes blanks, and a byte that does not begin or
// complete a two-byte character is dropped, so the text cannot join with the
// markup after it.
std::string page_text(std::string_view gbk);

// A data text (GBK) for a page line, changed only where it could break the
// line's markers: a "<" that begins "</" becomes "＜" (no end tag, so never
// "</li>" or "</font>"), control bytes become blanks, and a byte that does not
// begin or complete a two-byte character is dropped. "AT&T" and "<落叶>" stay.
std::string page_data_text(std::string_view gbk);

}  // namespace chaxun::sites
