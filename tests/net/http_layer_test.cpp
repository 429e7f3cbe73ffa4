// The HTTP layer against loopback servers: what goes on the wire, how the
// body and the header block come back, how an exchange ends.
#include "net/http_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/cookie_store.h"
#include "net/request_head.h"
#include "tests/net/net_testing.h"
#include "tests/support/loopback_servers.h"

namespace chaxun::http {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using chaxun::net_test::head_lines;
using chaxun::net_test::ok_response;
using chaxun::net_test::RawReply;
using chaxun::net_test::RawServer;

// Keeps what the layer hands over.
class Collector final : public BodySink {
 public:
  void begin(std::int64_t announced_length) override {
    announced = announced_length;
    ++begins;
  }
  bool append(std::string_view bytes) override {
    body.append(bytes);
    return true;
  }
  std::int64_t announced = -2;
  int begins = 0;
  std::string body;
};

struct Exchanged {
  Outcome outcome;
  Collector sink;
};

class HttpLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { global_init(); }

  // One exchange with 127.0.0.1:port (or `host`) through a session of the
  // test agent, short timeouts and the fixture's own cookie store.
  Exchanged exchange(int port, std::string_view method, std::string_view target, std::string_view headers = "",
                     std::string_view body = "", std::string_view proxy = "", std::string_view host = "127.0.0.1",
                     std::string_view agent = "TestAgent/1.0") {
    const Session session{agent, proxy, net_test::kQuickOptions, &cookies};
    Request request;
    request.host = host;
    request.port = port;
    request.method = method;
    request.target = target;
    request.headers = headers;
    request.body = body;
    Exchanged result;
    result.outcome = perform(session, request, result.sink);
    return result;
  }

  CookieStore cookies;
};

TEST_F(HttpLayerTest, MalformedRequestsAreRejectedWithoutTouchingTheNetwork) {
  RawServer server(ok_response("x"));
  struct Case {
    const char* rule;
    std::string host;
    int port;
    const char* method;
    const char* agent;
  };
  const int p = server.port();
  const std::vector<Case> cases = {
      // A user name would make curl connect to the host after "@".
      {"user name in host", "user@127.0.0.1", p, "GET", "A"},
      {"blank in host", "127.0.0.1 x", p, "GET", "A"},
      {"empty host", "", p, "GET", "A"},
      {"query in host", "127.0.0.1?q=1", p, "GET", "A"},
      // The method is a token: a blank or a line break would rewrite the
      // request line.
      {"blank in method", "127.0.0.1", p, "GET /evil", "A"},
      {"line break in method", "127.0.0.1", p, "GET\r\nX-Injected: 1\r\n", "A"},
      // The agent goes on the wire as it is: no line break may hide in it.
      {"line break in agent", "127.0.0.1", p, "GET", "Agent\r\nX-Injected: 1"},
      // Ports outside 1..65535 (0 is the fetch's business: it means 80).
      {"port 0", "127.0.0.1", 0, "GET", "A"},
      {"port 65536", "127.0.0.1", 65536, "GET", "A"},
      {"negative port", "127.0.0.1", -1, "GET", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const Exchanged done = exchange(c.port, c.method, "/", "", "", "", c.host, c.agent);
    EXPECT_EQ(done.outcome.ending, Ending::kRejected);
    EXPECT_FALSE(done.outcome.header_block);
    EXPECT_EQ(done.sink.begins, 0);
  }
  EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(HttpLayerTest, RequestTargetReachesTheServerAsBuilt) {
  RawServer server(ok_response("x"));
  struct Case {
    const char* rule;
    std::string path;
    const char* target;
  };
  const std::vector<Case> cases = {
      // Query, "%", "." segments and the other printable bytes go as given.
      {"as built", "/a/../b/./c?x=1&y=%41+z~!$'()*,;:@[]{}|^`\"<>\\", "/a/../b/./c?x=1&y=%41+z~!$'()*,;:@[]{}|^`\"<>\\"},
      {"blank", "/a b", "/a%20b"},
      // CR LF cannot end the request line.
      {"line break", "/x\r\nX-Injected: 1", "/x%0D%0AX-Injected:%201"},
      {"control and DEL", std::string("/\x01\x7F\t", 4), "/%01%7F%09"},
      {"bytes of GBK", "/q=\xD6\xD0\xB9\xFA", "/q=%D6%D0%B9%FA"},  // 中国
      // "#" would cut the rest off as a fragment.
      {"hash", "/a#b", "/a%23b"},
      {"empty path", "", "/"},
      {"no leading slash", "x?y", "/x?y"},
      {"double slash", "//a", "//a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(request_target(c.path), c.target);
    ASSERT_EQ(exchange(server.port(), "GET", request_target(c.path)).outcome.ending, Ending::kComplete);
    EXPECT_EQ(head_lines(server.requests().back()).front(), "GET " + std::string(c.target) + " HTTP/1.1");
  }
}

TEST_F(HttpLayerTest, HeaderLinesGoOutInOrderOneLineEach) {
  RawServer server(ok_response("x"));
  ASSERT_EQ(exchange(server.port(), "GET", "/h",
                     "B: 2\r\n"
                     "A: 1\n"                    // a lone LF ends a line
                     "C: 3\rD:\r\n"              // so does a lone CR; "D:" keeps its empty value
                     "no colon\r\n"              // not a header: dropped
                     "content-length: 99\r\n"    // the layer's own length rules
                     "Content-Length : 98\r\n"   // whatever the blanks
                     "\r\n"                      // an empty line ends nothing early
                     "E: 5",
                     "ignored for a GET")
                .outcome.ending,
            Ending::kComplete);
  const std::string port = std::to_string(server.port());
  EXPECT_EQ(server.requests().back(),
            "GET /h HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                "\r\nUser-Agent: TestAgent/1.0\r\nB: 2\r\nA: 1\r\nC: 3\r\nD:\r\nE: 5\r\n\r\n");
}

TEST_F(HttpLayerTest, PostCarriesItsBodyWithTheLayersLength) {
  RawServer server(ok_response("x"));
  struct Case {
    const char* rule;
    const char* headers;
    const char* body;
    const char* expected_tail;  // after the User-Agent line
  };
  const std::vector<Case> cases = {
      {"form body", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n", "a=1&b=2",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\na=1&b=2"},
      // A wrong length from the caller cannot desynchronise the connection.
      {"wrong length given", "Content-Length: 100\r\n", "abc", "Content-Length: 3\r\n\r\nabc"},
      // No Content-Type of curl's own, but the length that tells the server
      // there is no body.
      {"empty body", "", "", "Content-Length: 0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_EQ(exchange(server.port(), "POST", "/p", c.headers, c.body).outcome.ending, Ending::kComplete);
    EXPECT_EQ(server.requests().back(), "POST /p HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                            "\r\nUser-Agent: TestAgent/1.0\r\n" + c.expected_tail);
  }
}

TEST_F(HttpLayerTest, ExchangeFailsWhenNoAnswerBegins) {
  RawServer silent([](const std::string&) { return RawReply{"", RawReply::After::kHold}; });
  struct Case {
    const char* rule;
    int port;
  };
  // A refused connection; a server that accepts and never answers (the stall
  // time ends it).
  for (const Case& c : {Case{"nothing listens", chaxun::net_test::unused_port()}, Case{"silent", silent.port()}}) {
    SCOPED_TRACE(c.rule);
    const Exchanged done = exchange(c.port, "GET", "/");
    EXPECT_EQ(done.outcome.ending, Ending::kFailed);
    EXPECT_FALSE(done.outcome.header_block);
    EXPECT_EQ(done.sink.begins, 0);
  }
}

TEST_F(HttpLayerTest, BodyAndHeaderBlockOfTheFinalResponse) {
  // Bare LF line ends are given back as CR LF; the empty line is not part of
  // the block.
  const std::string body(1000, 'b');
  RawServer server("HTTP/1.1 200 OK\nX-A: 1\nContent-Length: 1000\n\n" + body);
  const Exchanged done = exchange(server.port(), "GET", "/");
  EXPECT_EQ(done.outcome.ending, Ending::kComplete);
  EXPECT_EQ(done.outcome.header_block, "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 1000\r\n");
  EXPECT_EQ(done.sink.begins, 1);
  EXPECT_EQ(done.sink.announced, 1000);
  EXPECT_EQ(done.sink.body, body);

  // No length announced: -1, and the body runs to the close.
  RawServer unannounced("HTTP/1.0 200 OK\r\n\r\nto the end");
  const Exchanged open_ended = exchange(unannounced.port(), "GET", "/");
  EXPECT_EQ(open_ended.sink.announced, -1);
  EXPECT_EQ(open_ended.sink.body, "to the end");
}

TEST_F(HttpLayerTest, SinkThatRefusesMoreCutsTheExchangeShort) {
  RawServer server(ok_response(std::string(300000, 'r')));
  class Refuser final : public BodySink {
   public:
    void begin(std::int64_t) override {}
    bool append(std::string_view bytes) override {
      received += bytes.size();
      return false;
    }
    std::size_t received = 0;
  } refuser;
  const Session session{"A", "", net_test::kQuickOptions, &cookies};
  Request request;
  request.host = "127.0.0.1";
  request.port = server.port();
  const Outcome outcome = perform(session, request, refuser);
  EXPECT_EQ(outcome.ending, Ending::kCutShort);
  EXPECT_LE(refuser.received, static_cast<std::size_t>(kReceiveBufferSize));
  EXPECT_TRUE(outcome.header_block);
}

TEST_F(HttpLayerTest, ProxyReceivesTheAbsoluteUrl) {
  RawServer proxy(ok_response("via proxy"));
  // The host is never resolved here: the proxy does that.
  const Exchanged done =
      exchange(8080, "GET", "/x?y=1", "", "", "127.0.0.1:" + std::to_string(proxy.port()), "origin.invalid");
  ASSERT_EQ(proxy.requests().size(), 1u);
  const auto lines = head_lines(proxy.requests().front());
  EXPECT_EQ(lines.front(), "GET http://origin.invalid:8080/x?y=1 HTTP/1.1");
  EXPECT_THAT(lines, ::testing::Contains("Host: origin.invalid:8080"));
  EXPECT_EQ(done.sink.body, "via proxy");
}

TEST_F(HttpLayerTest, StalledTransferIsAbortedKeepingWhatArrived) {
  RawServer server([](const std::string&) {
    return RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", RawReply::After::kHold};
  });
  const Exchanged done = exchange(server.port(), "GET", "/");
  EXPECT_EQ(done.outcome.ending, Ending::kCutShort);
  EXPECT_EQ(done.sink.body, "0123456789");
  ASSERT_TRUE(done.outcome.header_block);
  EXPECT_THAT(*done.outcome.header_block, HasSubstr("Content-Length: 100\r\n"));
}

TEST_F(HttpLayerTest, StoredCookiesGoToTheirHostOnAnyPort) {
  ASSERT_TRUE(cookies.set("http://127.0.0.1", "a", "1; path=/"));
  ASSERT_TRUE(cookies.set("http://127.0.0.1:9/x/y", "b", "2"));
  ASSERT_TRUE(cookies.set("http://localhost", "other", "3"));  // another host
  RawServer server(ok_response("x"));
  ASSERT_EQ(exchange(server.port(), "GET", "/deep/path").outcome.ending, Ending::kComplete);
  const auto lines = head_lines(server.requests().back());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[3], ::testing::AnyOf("Cookie: a=1; b=2", "Cookie: b=2; a=1"));
}

TEST_F(HttpLayerTest, ResponseCookiesAreNotStoredByTheLayer) {
  RawServer server(ok_response("x", "Set-Cookie: z=1; path=/\r\n"));
  ASSERT_EQ(exchange(server.port(), "GET", "/").outcome.ending, Ending::kComplete);
  EXPECT_THAT(cookies.lines(), IsEmpty());
  ASSERT_EQ(exchange(server.port(), "GET", "/").outcome.ending, Ending::kComplete);
  EXPECT_THAT(server.requests().back(), Not(HasSubstr("Cookie")));
}

}  // namespace
}  // namespace chaxun::http
