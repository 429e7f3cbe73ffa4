// Request head building and the checks that keep a request within one head;
// no sockets.
#include "net/request_head.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace chaxun::http {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_view_literals;

TEST(RequestHead, WireHeaderLinesKeepOrderAndDropWhatCannotBeSent) {
  const auto lines = wire_header_lines(
      "B: 2\r\n"
      "A: 1\n"                         // a lone LF ends a line
      "C: 3\rD:\r\n"                   // so does a lone CR; "D:" stays
      "no colon\r\n"                   // not a header line
      " Content-LENGTH\t: 9\r\n"       // the layer sends its own length
      "\r\n"                           // empty line: skipped, ends nothing
      "X-Zero: a\0b\r\n"               // cut at the zero byte
      "E: 5"sv);                       // last line needs no CR LF
  EXPECT_THAT(lines, ElementsAre("B: 2", "A: 1", "C: 3", "D:", "X-Zero: a", "E: 5"));
  EXPECT_THAT(wire_header_lines(""), IsEmpty());
}

TEST(RequestHead, FormLinesOnlyForABody) {
  Text headers = "X: 1\r\n";
  append_form_lines(headers, 0);
  EXPECT_EQ(headers, "X: 1\r\n");
  append_form_lines(headers, 7);
  EXPECT_EQ(headers, "X: 1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n");
}

TEST(RequestHead, ControlBytesOfAValueAreEscaped) {
  EXPECT_EQ(escape_control_bytes(std::string("a\r\nb\x7F\t\xD6\xD0 %", 10)), "a%0D%0Ab%7F%09\xD6\xD0 %");  // 中 kept
}

TEST(RequestHead, ProxyAddressIsAHostAndPortBetweenBlanks) {
  struct Case {
    const char* rule;
    const char* proxy;
    std::optional<std::string> address;
  };
  const std::vector<Case> cases = {
      {"empty: direct", "", ""},
      {"blanks and tabs only: direct", " \t ", ""},
      {"blanks around are dropped", " \t127.0.0.1:8080 ", "127.0.0.1:8080"},
      {"host alone", "proxy.example", "proxy.example"},
      {"blank inside", "127.0.0.1 :8080", std::nullopt},
      {"line break inside", "proxy\r\n:8080", std::nullopt},
      {"user name", "u@proxy:8080", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(proxy_address(c.proxy), c.address);
  }
}

TEST(RequestHead, NamesThatStayInTheirPlace) {
  // Host names: letters, digits, ".", "-", "_".
  EXPECT_TRUE(is_host_name("a-b_c.example9"));
  for (const char* bad : {"", "u@h", "h h", "h?q", "h:80", "h/x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_host_name(bad));
  }
  // Methods: HTTP tokens.
  EXPECT_TRUE(is_token("GET"));
  EXPECT_TRUE(is_token("M-SEARCH"));
  for (const char* bad : {"", "GET /x", "GET\r\n", "G:T"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_token(bad));
  }
  // Agents: anything but control bytes.
  EXPECT_TRUE(is_agent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
  EXPECT_TRUE(is_agent(""));
  EXPECT_FALSE(is_agent("A\r\nX-Injected: 1"));
  EXPECT_FALSE(is_agent("A\x7F"));
}

}  // namespace
}  // namespace chaxun::http
