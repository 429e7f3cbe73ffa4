/*
 * Turns an IpAnswer into a GBK HTML page, or into JSON with a matching status, and echoes a
 * client's own address. answer_line and location_line each switch on the outcome. A finding's
 * location is joined, converted from UTF-8 to GBK and passed through page_data_text before it goes
 * on the page. Text the user typed goes through page_text instead, which also neutralises '&'. The
 * echo shows a v4-mapped address as plain IPv4. For a loopback client it shows the first address
 * of an up, non-loopback interface, with IPv4 addresses listed before IPv6 ones.
 */
#include "service/ip/ip_page.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <memory>

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "service/common/responses.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kOpenParen = "\xA3\xA8";   // （
constexpr std::string_view kCloseParen = "\xA3\xA9";  // ）

// Location lines for answers without a location (GBK).
constexpr std::string_view kAskText = "\xC7\xEB\xCA\xE4\xC8\xEBIP\xB5\xD8\xD6\xB7\xBB\xF2\xD3\xF2\xC3\xFB";  // 请输入IP地址或域名
constexpr std::string_view kInvalidText =
    "\xB2\xBB\xCA\xC7\xD3\xD0\xD0\xA7\xB5\xC4IP\xB5\xD8\xD6\xB7\xBB\xF2\xD3\xF2\xC3\xFB";  // 不是有效的IP地址或域名
constexpr std::string_view kNotResolvedText = "\xD3\xF2\xC3\xFB\xCE\xDE\xB7\xA8\xBD\xE2\xCE\xF6";  // 域名无法解析
constexpr std::string_view kTimedOutText =
    "\xD3\xF2\xC3\xFB\xBD\xE2\xCE\xF6\xB3\xAC\xCA\xB1\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4";  // 域名解析超时，请稍后再试
constexpr std::string_view kBusyText =
    "\xB2\xE9\xD1\xAF\xB7\xB1\xC3\xA6\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4";  // 查询繁忙，请稍后再试
constexpr std::string_view kNotInstalledText = "IP\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0";  // IP数据未安装
constexpr std::string_view kNotInDataText =
    "\xCA\xFD\xBE\xDD\xD6\xD0\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xB5\xD8\xD6\xB7";  // 数据中没有这个地址

// Page texts (GBK).
constexpr std::string_view kPageTitle = "IP\xB5\xD8\xD6\xB7\xB2\xE9\xD1\xAF";      // IP地址查询
constexpr std::string_view kResultLabel = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";      // 查询结果
constexpr std::string_view kSecondLabel = "\xB2\xCE\xBF\xBC\xCA\xFD\xBE\xDD\xA3\xBA";  // 参考数据：
constexpr std::string_view kSubmitCaption = "\xB2\xE9 \xD1\xAF";                    // 查 询

// Longest query echoed back on the page (bytes).
constexpr std::size_t kEchoLimit = 64;

}  // namespace

namespace {

// `gbk` with control bytes as blanks and every byte that does not begin or
// complete a two-byte character dropped; each other ASCII byte goes through
// `ascii(out, gbk, i)`, which appends what stands for gbk[i].
template <typename Ascii>
std::string plain_gbk(std::string_view gbk, Ascii ascii) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    // A lead byte (0x81–0xFE) is kept only with a valid trail byte (0x40–0x7E or 0x80–0xFE).
    // Otherwise the lead alone is dropped and the next byte is examined on its own; for example, a
    // lead byte at the very end sees trail 0 and is dropped.
    if (byte >= 0x81 && byte <= 0xFE) {
      const auto trail = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
      if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE)) {
        out += gbk.substr(i, 2);
        // Skips the trail byte so it is never read again as a lead.
        ++i;
      }
    } else if (byte >= 0x80) {
      // 0x80 and 0xFF begin no character: dropped
    } else if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else {
      ascii(out, gbk, i);
    }
  }
  return out;
}

}  // namespace

std::string page_text(std::string_view gbk) {
  // User text: '&', '<' and '>' are swapped for their full-width forms, so none of them reaches
  // the page as an ASCII markup character.
  return plain_gbk(gbk, [](std::string& out, std::string_view text, std::size_t i) {
    switch (text[i]) {
      case '&': out += "\xA3\xA6"; break;  // ＆
      case '<': out += "\xA3\xBC"; break;  // ＜
      case '>': out += "\xA3\xBE"; break;  // ＞
      default: out += text[i];
    }
  });
}

std::string page_data_text(std::string_view gbk) {
  // Data text: only the '<' of a "</" pair is swapped, and every other ASCII character passes
  // unchanged.
  return plain_gbk(gbk, [](std::string& out, std::string_view text, std::size_t i) {
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
      out += "\xA3\xBC";  // ＜
    } else {
      out += text[i];
    }
  });
}

namespace {

// `text` cut to at most `limit` bytes without splitting a two-byte character.
std::string_view gbk_prefix(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    // Any byte from 0x81 up counts as the lead of a two-byte character. With limit 3 and "a"
    // followed by two such characters, end goes 1, then 3, and stops because the next step would
    // reach 5.
    const std::size_t step = static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  // A lead byte in the last position adds 2 and can push end one past the text's size; min clamps
  // it.
  return text.substr(0, std::min(end, text.size()));
}

// "中国 北京 海淀区 联通 DNS服务器" (UTF-8): the non-empty fields, a field
// equal to the one before it left out ("北京 北京" is one).
std::string joined_location(const IpLocation& location) {
  std::string out;
  std::string_view previous;
  for (const std::string_view field : {location.country, location.area, location.province, location.city,
                                       location.district, location.isp, location.owner}) {
    // Only a field equal to the one just before it is dropped. For example, province 北京 followed
    // by city 北京 shows once, but two equal fields with another field between them both show.
    if (field.empty() || field == previous) continue;
    if (!out.empty()) out += ' ';
    out += field;
    previous = field;
  }
  return out;
}

// The GBK name of a source given in UTF-8: the known names converted once,
// any other name converted and made page-safe.
std::string source_gbk(const std::string& utf8) {
  // Converted once, on the first call.
  static const std::string qqwry = utf8_to_gbk_lossy(kQqwrySourceName);
  if (utf8 == kQqwrySourceName) return qqwry;
  // This name is returned as given, without GBK conversion.
  if (utf8 == kIp2RegionSourceName) return utf8;
  return page_data_text(utf8_to_gbk_lossy(utf8));
}

// "<location>（<source> <date>）" in GBK, safe for a page line.
std::string finding_line(const IpFinding& finding) {
  std::string line =
      finding.found ? page_data_text(utf8_to_gbk_lossy(joined_location(finding.location))) : std::string();
  // Covers both a miss and a hit whose fields are all empty.
  if (line.empty()) line = std::string(kNotInDataText);
  line += kOpenParen;
  line += source_gbk(finding.source);
  if (!finding.data_date.empty()) line += " " + finding.data_date;
  line += kCloseParen;
  return line;
}

std::string answer_line(const IpAnswer& answer) {
  switch (answer.outcome) {
    case IpAnswer::Outcome::kEmpty: return {};
    // The rejected query is echoed, cut to kEchoLimit bytes without splitting a character.
    case IpAnswer::Outcome::kInvalid: return page_text(gbk_prefix(answer.query, kEchoLimit));
    case IpAnswer::Outcome::kNotResolved:
    case IpAnswer::Outcome::kTimedOut:
    case IpAnswer::Outcome::kBusy: return answer.domain;
    case IpAnswer::Outcome::kAddress:
      return answer.domain.empty() ? answer.address : answer.domain + " -> " + answer.address;
  }
  return {};
}

std::string location_line(const IpAnswer& answer) {
  switch (answer.outcome) {
    case IpAnswer::Outcome::kEmpty: return std::string(kAskText);
    case IpAnswer::Outcome::kInvalid: return std::string(kInvalidText);
    case IpAnswer::Outcome::kNotResolved: return std::string(kNotResolvedText);
    case IpAnswer::Outcome::kTimedOut: return std::string(kTimedOutText);
    case IpAnswer::Outcome::kBusy: return std::string(kBusyText);
    case IpAnswer::Outcome::kAddress: break;
  }
  // Non-public ranges are named by their range alone; the location data is not used for them.
  if (answer.range != IpRange::kPublic) return std::string(ip_range_name_gbk(answer.range));
  // No main finding means the data is not installed.
  if (!answer.main) return std::string(kNotInstalledText);
  return finding_line(*answer.main);
}

}  // namespace

Response ip_page(const IpAnswer& answer) {
  std::string body;
  body += "<p><font color=\"#c00000\">";
  body += kResultLabel;
  body += " >> ";
  body += answer_line(answer);
  body += "</font></p>\r\n<ul>\r\n<li>";
  body += site::kIpLocationStart;
  body += location_line(answer);
  body += "</li>\r\n";
  if (answer.second) {
    body += "<li>";
    body += kSecondLabel;
    body += finding_line(*answer.second);
    body += "</li>\r\n";
  }
  body += "</ul>\r\n<form action=\"";
  body += site::kIpPath;
  body += "\" method=\"get\"><input name=\"";
  body += site::kIpField;
  body += "\" value=\"";
  // The query is cut to 300 bytes, made page-safe, then HTML-escaped for the attribute value.
  body += html_escape(page_text(gbk_prefix(answer.query, 300)));
  body += "\"><input type=\"hidden\" name=\"";
  body += site::kActionField;
  body += "\" value=\"";
  body += site::kIpAction;
  body += "\"><input type=\"submit\" value=\"";
  body += kSubmitCaption;
  body += "\"></form>";
  return html_page(kPageTitle, body);
}

Response ip_json(const IpAnswer& answer) {
  int status = 200;
  switch (answer.outcome) {
    case IpAnswer::Outcome::kEmpty:
    case IpAnswer::Outcome::kInvalid: status = 400; break;
    case IpAnswer::Outcome::kNotResolved: status = 404; break;
    case IpAnswer::Outcome::kTimedOut: status = 504; break;
    case IpAnswer::Outcome::kBusy: status = 503; break;
    case IpAnswer::Outcome::kAddress:
      // 503 when no main data is installed, and 404 when the main data has no such address.
      // Non-public ranges stay at 200. The second test reads main only after the first has ruled
      // out its absence.
      if (answer.range == IpRange::kPublic && !answer.main) status = 503;
      else if (answer.range == IpRange::kPublic && !answer.main->found) status = 404;
      break;
  }
  std::string body;
  write_ip_json(answer, body);
  return json_body_response(std::move(body), status);
}

std::string own_address(std::string_view remote, const std::vector<std::string>& interface_addresses) {
  std::string shown(remote);
  if (const auto address = parse_ip_address(remote)) {
    if (const auto mapped = address->mapped_v4()) {
      IpAddress v4;
      v4.v4 = *mapped;
      shown = format_ip_address(v4);
    }
    // The loopback test uses the parsed address. So a mapped loopback address, already shown as
    // IPv4, is still replaced by the first interface address when there is one.
    if (classify_ip(*address) == IpRange::kLoopback && !interface_addresses.empty()) return interface_addresses.front();
  }
  return shown;
}

std::vector<std::string> interface_addresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  // Frees the list on every return path.
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
  std::vector<std::string> v4s;
  std::vector<std::string> v6s;
  for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
    // Interfaces that are down or flagged loopback, and entries with no address, are skipped.
    if (p->ifa_addr == nullptr || (p->ifa_flags & IFF_UP) == 0 || (p->ifa_flags & IFF_LOOPBACK) != 0) continue;
    IpAddress address;
    if (p->ifa_addr->sa_family == AF_INET) {
      // Stored in host order, as IpAddress.v4 expects for format_ip_address and classify_ip.
      address.v4 = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
    } else if (p->ifa_addr->sa_family == AF_INET6) {
      address.is_v6 = true;
      const auto& raw = reinterpret_cast<const sockaddr_in6*>(p->ifa_addr)->sin6_addr;
      std::copy(std::begin(raw.s6_addr), std::end(raw.s6_addr), address.v6.begin());
    } else {
      continue;
    }
    const IpRange range = classify_ip(address);
    // Loopback and link-local addresses are also dropped by their range, even on interfaces that
    // are not flagged loopback.
    if (range == IpRange::kLoopback || range == IpRange::kLinkLocal) continue;
    (address.is_v6 ? v6s : v4s).push_back(format_ip_address(address));
  }
  // IPv4 addresses come first, so front() in own_address prefers one.
  v4s.insert(v4s.end(), v6s.begin(), v6s.end());
  return v4s;
}

}  // namespace chaxun::sites
