/*
 * Builds and checks the parts of the request head for the page fetch. The default and form lines
 * are appended to the caller's Text, wire_header_lines splits that text into the views perform
 * sends, and perform checks host, method and agent before it opens a handle. The functions share
 * no state.
 */
#include "net/request_head.h"

#include <algorithm>

#include "text/ascii.h"

namespace chaxun::http {

namespace {

bool is_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// An input of only blanks and tabs gives an empty view, e.g. " a b\t" -> "a b" and " \t" -> "".
std::string_view trim_spaces_and_tabs(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void append_default_lines(Text& headers, std::string_view url) {
  // find_text searches from position 1 with letter case ignored. Each test sees the lines appended
  // just before it.
  if (find_text(headers, "Accept: ", 1, true) == kNotFound) headers += kAcceptLine;
  if (find_text(headers, "Referer: ", 1, true) == kNotFound) {
    headers += "Referer: ";
    headers += escape_control_bytes(url);
    headers += "\r\n";
  }
  if (find_text(headers, "Accept-Language: ", 1, true) == kNotFound) headers += kAcceptLanguageLine;
}

void append_form_lines(Text& headers, std::size_t body_length) {
  if (body_length == 0) return;
  headers += kFormContentTypeLine;
  headers += "Content-Length: ";
  headers += std::to_string(body_length);
  headers += "\r\n";
}

std::vector<std::string_view> wire_header_lines(std::string_view headers) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < headers.size()) {
    std::size_t end = headers.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(pos, end - pos);
    // Only one terminator byte is skipped, so a CR LF pair leaves an empty line at the LF, which
    // the colon test below drops.
    pos = end + 1;
    // Without a zero byte, find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('\0'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equals_ignoring_case(trim_spaces_and_tabs(line.substr(0, colon)), "content-length")) continue;
    lines.push_back(line);
  }
  return lines;
}

std::string request_target(std::string_view path) {
  // Bytes the predicate refuses become '%' plus hex, so bytes 0x80 and above fail c < 0x7F and are
  // escaped.
  std::string target =
      hex_escape<std::string>(path, '%', [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '#'; });
  if (target.empty() || target.front() != '/') target.insert(0, 1, '/');
  return target;
}

Text escape_control_bytes(std::string_view value) {
  return hex_escape<Text>(value, '%', [](unsigned char c) { return !is_control_byte(c); });
}

bool is_host_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return is_alnum(c) || c == '.' || c == '-' || c == '_';
  });
}

bool is_token(std::string_view s) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return is_alnum(c) || kExtra.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool is_agent(std::string_view agent) { return std::none_of(agent.begin(), agent.end(), is_control_byte); }

std::optional<std::string> proxy_address(std::string_view proxy) {
  const std::string_view address = trim_spaces_and_tabs(proxy);
  // An empty address passes all_of, giving "" for a direct connection.
  const bool valid = std::all_of(address.begin(), address.end(), [](unsigned char c) {
    return is_alnum(c) || c == '.' || c == '-' || c == '_' || c == ':';
  });
  if (!valid) return std::nullopt;
  return std::string(address);
}

}  // namespace chaxun::http
