#include "net/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace chaxun {
namespace {

struct UrlCase {
  const char* rule;
  Text url;
  Text host;
  std::int32_t port;
  Text path;
};

TEST(UrlParts, HostPortAndPathOfEveryKindOfUrl) {
  const std::vector<UrlCase> cases = {
      // Plain URL: port defaults to 80, the path keeps its query.
      {"plain", "http://server/search.asp?ip=1.2.3.4&action=2", "server", 80, "/search.asp?ip=1.2.3.4&action=2"},
      // Host lower-cased, port read after ":".
      {"port and mixed-case host", "http://SerVer:8080/search.asp?action=mobile&mobile=139", "server", 8080,
       "/search.asp?action=mobile&mobile=139"},
      // The path keeps the URL's own letter case.
      {"path keeps its case", "http://SerVer/Path/Page.aspx?Key=V", "server", 80, "/Path/Page.aspx?Key=V"},
      // Scheme in any letter case; no "/" after the host gives "/".
      {"upper-case scheme, no path", "HTTP://server", "server", 80, "/"},
      {"port, no path", "http://server:8080", "server", 8080, "/"},
      // Without a scheme the host part runs from byte 1.
      {"no scheme", "server/a/b", "server", 80, "/a/b"},
      {"no scheme, port", "server:81", "server", 81, "/"},
      // The path runs from the first "/" after the host.
      {"double slash", "http://server//a", "server", 80, "//a"},
      // A port text that is not a number gives 0; a fraction is cut off.
      {"letters as port", "http://server:abc/x", "server", 0, "/x"},
      {"empty port", "http://server:/x", "server", 0, "/x"},
      {"fractional port", "http://server:8080.9/x", "server", 8080, "/x"},
      // The port is the text after the first ":", up to the first non-digit.
      {"second colon", "http://server:80:90/x", "server", 80, "/x"},
      // A port beyond 32 bits saturates instead of overflowing.
      {"huge port", "http://server:99999999999/x", "server", INT32_MAX, "/x"},
      {"huge negative port", "http://server:-99999999999/x", "server", INT32_MIN, "/x"},
      // "?" does not end the host part; only "/" does.
      {"query without path", "http://server?q=1", "server?q=1", 80, "/"},
      // No other scheme is recognised: "https:" reads as host "https", empty port.
      {"other scheme", "https://server/x", "https", 0, "//server/x"},
      // The host is searched from byte 1, so "t" is found inside "http://".
      {"host inside the scheme", "http://t/x", "t", 80, "//t/x"},
      // Empty host: found at byte 1 of a non-empty URL.
      {"scheme only", "http://", "", 80, "//"},
      {"empty URL", "", "", 80, "/"},
      // User name and password are not recognised: host = user name, port =
      // number at the start of the password.
      {"user and password", "http://user:pw@server/x", "user", 0, "/x"},
      {"user and digit password", "http://user:123@server:81/x", "user", 123, "/x"},
      // Two-byte characters pass through to_lower unchanged.
      {"GBK host", "http://\xD6\xD0\xB9\xFA.CN/a", "\xD6\xD0\xB9\xFA.cn", 80, "/a"},  // 中国
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(url_host(c.url), c.host);
    EXPECT_EQ(url_port(c.url), c.port);
    EXPECT_EQ(url_path(c.url), c.path);
  }
}

}  // namespace
}  // namespace chaxun
