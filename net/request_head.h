// Request head building for the page fetch: the default header lines, the
// form lines of a POST, the header lines that reach the wire, the request
// target, and the checks that keep a request within one request head (no
// line break in an agent, a method or a host, no user name in a host). Pure
// functions of their arguments, thread-safe, no I/O; internal to chaxun_net.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace chaxun::http {

// The default lines, in the order they are appended.
inline constexpr std::string_view kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
inline constexpr std::string_view kAcceptLanguageLine = "Accept-Language: zh-cn\r\n";
inline constexpr std::string_view kFormContentTypeLine = "Content-Type: application/x-www-form-urlencoded\r\n";

// Appends to `headers`, in this order, the Accept line, "Referer: " + url and
// the Accept-Language line, each only when its name followed by ": " occurs
// nowhere in `headers` as it stands at that moment (ASCII letter case
// ignored; inside another line's value counts too). Nothing is put between
// the caller's text and the first appended line. Control bytes of `url` (CR,
// LF, ...) go into the Referer line as %XX, so no URL can add a line.
//   "" -> kAcceptLine + "Referer: <url>\r\n" + kAcceptLanguageLine
//   "accept: text/html\r\n" -> that line + Referer + Accept-Language
void append_default_lines(Text& headers, std::string_view url);

// Appends the Content-Type line of a form body and "Content-Length: <n>\r\n"
// for a POST body of `body_length` bytes; appends nothing when it is 0.
void append_form_lines(Text& headers, std::size_t body_length);

// The caller's header lines that go on the wire, in their order, as views
// into `headers`. A line ends at CR LF, at a lone CR or at a lone LF, and is
// cut at a zero byte; empty lines and lines without ":" are left out, and so
// are Content-Length lines (name compared without letter case and without
// the blanks and tabs around it), since the layer sends its own length.
//   "B: 2\r\nA: 1\nno colon\r\ncontent-length: 9\r\nD:" -> {"B: 2", "A: 1", "D:"}
std::vector<std::string_view> wire_header_lines(std::string_view headers);

// The request target for `path`: bytes that cannot stand in one (space and
// control bytes, DEL, bytes 0x80 and above, and "#", which would start a
// fragment) as %XX in upper-case hex; every other byte as given, "%", "." and
// ".." segments included. A "/" is put in front when `path` does not begin
// with one.
//   "/a b#c" -> "/a%20b%23c"; "x?y" -> "/x?y"; "" -> "/"
std::string request_target(std::string_view path);

// `value` with its control bytes (below 0x20, and DEL) written as %XX in
// upper-case hex, so that it can stand in a header line; other bytes as given.
Text escape_control_bytes(std::string_view value);

// True when `s` is not empty and holds only letters, digits, ".", "-", "_":
// what a host name may hold. "user@host", "a b", "h?q" -> false.
bool is_host_name(std::string_view s);

// True when `s` is an HTTP token (RFC 9110 tchar, not empty). "GET" -> true;
// "GET /x", "GET\r\n" -> false.
bool is_token(std::string_view s);

// True when `agent` holds no control byte (below 0x20, DEL), so it stays one
// header line. The empty agent is valid.
bool is_agent(std::string_view agent);

// The proxy of a session: "" (a direct connection) when `proxy` is empty or
// only spaces and tabs; otherwise the text between its leading and trailing
// spaces and tabs, which must hold only letters, digits, ".", "-", "_" and
// ":" ("host", "host:port"). nullopt for any other text.
//   " 127.0.0.1:8080 " -> "127.0.0.1:8080"; "127.0.0.1 :8080" -> nullopt
std::optional<std::string> proxy_address(std::string_view proxy);

}  // namespace chaxun::http
