// The server over real sockets, with the echo kind: limits and hostile
// requests (desync, Range, slow and silent clients), keep-alive, content
// types, concurrency, answers that block, reloads, start and stop.
#include "service/server/sites_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/server/fake_kinds.h"

namespace chaxun::sites {
namespace {

using namespace std::chrono_literals;

// A client socket on 127.0.0.1, closed when it goes.
class Client {
 public:
  // Connects in the constructor, and connected() reports the outcome. The descriptor is closed in
  // the destructor even when the connect failed.
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }

  // Sends all of `bytes`; false when the server closed before taking them.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Everything received until the server closes or `timeout` passes.
  std::string read_all(std::chrono::milliseconds timeout = 10s) {
    std::string received;
    while (read_some(received, timeout)) {
    }
    return received;
  }

  // One whole answer (head and Content-Length body), leaving the
  // connection open; what arrived when it ended early.
  std::string read_answer(std::chrono::milliseconds timeout = 10s) {
    for (;;) {
      const std::size_t head_end = pending_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const std::size_t length_at = pending_.find("Content-Length: ");
        std::size_t length = 0;
        // The header must be found before the head's end, so the same text inside a body is not
        // taken for it.
        if (length_at != std::string::npos && length_at < head_end) length = std::stoul(pending_.substr(length_at + 16));
        if (pending_.size() >= head_end + 4 + length) {
          std::string answer = pending_.substr(0, head_end + 4 + length);
          pending_.erase(0, answer.size());
          return answer;
        }
      }
      // On a timeout or EOF, whatever has arrived is returned and pending_ is emptied.
      if (!read_some(pending_, timeout)) return std::exchange(pending_, {});
    }
  }

  // True when the server has closed the connection (within `timeout`).
  bool closed_by_server(std::chrono::milliseconds timeout = 10s) {
    std::string rest;
    while (read_some(rest, timeout)) {
    }
    return eof_;
  }

 private:
  // A poll timeout or poll failure returns false without marking EOF. A recv result of 0, or an
  // error such as a reset, marks the connection as closed by the server.
  bool read_some(std::string& into, std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  bool eof_ = false;
  std::string pending_;
};

// Parses the three digits after "HTTP/1.1 ", or gives -1 when the bytes do not start with it.
int status_of(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : -1;
}

std::string body_of(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The name must follow a CR LF, which excludes the status line, and it must match exactly, case
// included. A match after the blank line, in the body, gives an empty string. start skips the CR
// LF, the name and ": ", so "\r\nAllow: GET, HEAD\r\n" gives "GET, HEAD".
std::string header_of(const std::string& answer, const std::string& name) {
  const std::size_t at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos || at > answer.find("\r\n\r\n")) return {};
  const std::size_t start = at + name.size() + 4;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

// Adds the Host header that HTTP/1.1 requires. Each line in `extra` must end in its own CR LF,
// because only the final blank line is added here.
std::string get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// A request sent on a connection of its own and the status it must get.
struct RequestCase {
  std::string request;
  int status;
  const char* comment;
};

// The server on an ephemeral port of 127.0.0.1, serving on its own thread.
class Running {
 public:
  // Builds the router and binds loopback port 0, so the system chooses the port, then serves on
  // its own thread. The destructor calls stop() and then joins the thread, so each test waits for
  // serve() to return.
  explicit Running(ServerLimits limits = {}, std::vector<std::unique_ptr<Kind>> kinds = test::echo_kinds()) {
    std::string error;
    auto router = Router::make(std::move(kinds), error);
    server_ = std::make_unique<SitesServer>(std::move(*router), limits);
    EXPECT_TRUE(server_->bind("127.0.0.1", 0, error)) << error;
    thread_ = std::thread([this] { served_ = server_->serve(); });
  }
  ~Running() {
    server_->stop();
    thread_.join();
  }
  int port() const { return server_->port(); }
  SitesServer& server() { return *server_; }

 private:
  std::unique_ptr<SitesServer> server_;
  std::thread thread_;
  // Set from serve()'s result on the serving thread.
  std::atomic<bool> served_{false};
};

// Short time-outs, so that the tests of stalled clients are quick.
ServerLimits quick_limits() {
  ServerLimits limits;
  limits.head_timeout = 300ms;
  limits.request_timeout = 300ms;
  return limits;
}

TEST(SitesServerTest, PassesTheRawRequestAndSetsContentTypes) {
  Running running;
  Client client(running.port());
  ASSERT_TRUE(client.connected());
  // Two requests on one connection (keep-alive), the first with a query
  // holding escapes and raw GBK.
  ASSERT_TRUE(client.send(get("/echo?a=%FF%00&b=\xB2\xE9+x")));
  std::string answer = client.read_answer();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(header_of(answer, "Content-Type"), "text/plain; charset=gbk");
  EXPECT_EQ(body_of(answer), "method=GET\npath=/echo\nquery=a=%FF%00&b=\xB2\xE9+x\nbody=\nremote=127.0.0.1\n");

  // Content-Length 9 covers exactly "region=%C". The unfinished percent escape must reach the kind
  // as sent.
  ASSERT_TRUE(client.send("POST /echo?q HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 9\r\n\r\nregion=%C"));
  answer = client.read_answer();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_NE(body_of(answer).find("query=q\nbody=region=%C\n"), std::string::npos) << answer;

  struct Case {
    const char* target;
    const char* content_type;
    const char* comment;
  } cases[] = {
      {"/", "text/html; charset=gbk", "the index page"},
      {"/page", "text/html; charset=gbk", "a kind's page"},
      {"/api/json", "application/json; charset=utf-8", "a kind's JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    ASSERT_TRUE(client.send(get(c.target)));
    answer = client.read_answer();
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_EQ(header_of(answer, "Content-Type"), c.content_type);
    // The absence of a Connection header means the server keeps the connection open, which the
    // next case on the same client relies on.
    EXPECT_EQ(header_of(answer, "Connection"), "") << "kept alive";
  }
}

TEST(SitesServerTest, ErrorStatusesAreShortPlainTexts) {
  Running running;
  const RequestCase cases[] = {
      {get("/nothing"), 404, "unknown path"},
      {"DELETE /page HTTP/1.1\r\nHost: x\r\n\r\n", 405, "known path, wrong method"},
      {get("/throw"), 500, "the kind throws"},
      {"BREW /page HTTP/1.1\r\nHost: x\r\n\r\n", 400, "a method HTTP does not have"},
      {"GET /page HTTP/9.9\r\nHost: x\r\n\r\n", 400, "an unknown HTTP version"},
      {"\r\n\r\n", 400, "an empty request line"},
      {"GET /echo?\xFF%%%00 HTTP/1.1\r\nHost: x\r\n\r\n", 200, "high bytes and stray percents in the query"},
      {"GET /echo?\x01\x7F HTTP/1.1\r\nHost: x\r\n\r\n", 400, "control bytes in the target"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    ASSERT_TRUE(client.send(c.request));
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), c.status) << answer;
    // Error answers are plain us-ascii text whose body begins with the status number.
    if (c.status != 200) {
      EXPECT_EQ(header_of(answer, "Content-Type"), "text/plain; charset=us-ascii");
      EXPECT_EQ(body_of(answer).substr(0, 3), std::to_string(c.status));
      EXPECT_EQ(answer.find("secret"), std::string::npos) << "the exception's text stays inside";
    }
  }
  // A PUT to a path that has routes gets a 405 whose Allow header lists every method of those
  // routes.
  Client client(running.port());
  ASSERT_TRUE(client.send("PUT /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(header_of(client.read_answer(), "Allow"), "GET, HEAD, POST");
}

TEST(SitesServerTest, OversizedRequestsAreRefusedAndTheConnectionClosed) {
  ServerLimits limits = quick_limits();
  Running running(limits);
  // Far more header lines than max_header_lines allows, each one short, so only the count trips
  // the limit.
  const std::string headers_10000 = [] {
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
    return many;
  }();
  const RequestCase cases[] = {
      {get("/echo?" + std::string(100 * 1024, 'a')), 414, "a request line of 100 KB"},
      {get("/echo?" + std::string(ServerLimits::kMaxRequestLine, 'a')), 414, "just past the request line limit"},
      {get("/echo", headers_10000), 400, "10,000 headers"},
      {get("/echo", "X-Long: " + std::string(40 * 1024, 'v') + "\r\n"), 400, "one header line of 40 KB"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(limits.max_body + 1) + "\r\n\r\n" +
           std::string(limits.max_body + 1, 'b'),
       413, "a body one byte over the limit"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\nabc", 413,
       "a Content-Length far over the limit"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string("10000\r\n") +
           std::string(0x10000, 'c') + "\r\n10000\r\n" + std::string(0x10000, 'c') + "\r\n0\r\n\r\n",
       413, "a chunked body over the limit"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\n\r\n" + std::string(limits.max_body + 10, 'u'), 411,
       "a POST body without length: its length is required"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    // The send result is ignored, because the server may refuse and close before taking every
    // byte.
    client.send(c.request);  // the server may stop reading before the end
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), c.status) << answer.substr(0, 200);
    // Every refusal both says "Connection: close" and then closes.
    EXPECT_EQ(header_of(answer, "Connection"), "close");
    EXPECT_TRUE(client.closed_by_server());
  }
  // The largest request line that is accepted.
  Client client(running.port());
  // The 21 fixed bytes are "GET /echo?" (10) and " HTTP/1.1\r\n" (11), so the whole line with its
  // CR LF is exactly kMaxRequestLine.
  const std::string longest = "GET /echo?" + std::string(ServerLimits::kMaxRequestLine - 21, 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(longest.size(), ServerLimits::kMaxRequestLine);
  ASSERT_TRUE(client.send(longest + "Host: x\r\n\r\n"));
  EXPECT_EQ(status_of(client.read_answer()), 200);
}

TEST(SitesServerTest, IncompleteRequestsEndWithoutHoldingTheServer) {
  Running running(quick_limits());
  // With quick_limits, requests that stop early are answered 408 after 300 ms. Bytes that can
  // never start a request get 400 at once.
  const RequestCase cases[] = {
      {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nonly ten b", 408,
       "a Content-Length that promises more than comes"},
      {"GET /echo HTTP/1.1\r\nHost: x\r\n", 408, "a head that never ends"},
      {"GET /ec", 408, "half a request line"},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\0\0\xff\r\n\r\n", 18), 400,
       "binary garbage (a TLS hello)"},
      {std::string("GET /echo\0 HTTP/1.1\r\nHost: x\r\n\r\n", 33), 400, "a zero byte in the request line"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    ASSERT_TRUE(client.send(c.request));
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), c.status) << answer;
    EXPECT_TRUE(client.closed_by_server());
  }
}

// Two threads serve three connections. The stalled one holds half a head and the idle one sits
// between requests. Neither may occupy a thread, or the third client and the idle one's second
// request would wait 30 s.
TEST(SitesServerTest, AStalledClientDoesNotHoldTheOthers) {
  ServerLimits limits;
  limits.threads = 2;
  limits.head_timeout = 30s;  // longer than the test may take
  limits.request_timeout = 30s;
  Running running(limits);
  Client stalled(running.port());
  ASSERT_TRUE(stalled.send("GET /echo HTTP/1.1\r\nHo"));
  Client idle(running.port());  // a kept-alive connection between requests
  ASSERT_TRUE(idle.send(get("/page")));
  ASSERT_EQ(status_of(idle.read_answer()), 200);
  // Neither the stalled nor the idle connection holds a thread.
  Client other(running.port());
  ASSERT_TRUE(other.send(get("/page", "Connection: close\r\n")));
  EXPECT_EQ(status_of(other.read_answer()), 200);
  ASSERT_TRUE(idle.send(get("/page")));
  EXPECT_EQ(status_of(idle.read_answer()), 200) << "the idle connection is still served";
}

// The GET's Content-Length covers a whole request. The server answers /page and then closes
// instead of reading that body, so /throw never reaches the kind. read_answer stops at /page's own
// Content-Length.
TEST(SitesServerTest, ABodyLeftUnreadIsNotTakenForTheNextRequest) {
  Running running;
  Client client(running.port());
  // A GET carrying a body that is itself a request.
  const std::string smuggled = get("/throw");
  ASSERT_TRUE(client.send(get("/page", "Content-Length: " + std::to_string(smuggled.size()) + "\r\n") + smuggled));
  const std::string answer = client.read_answer();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(header_of(answer, "Connection"), "close");
  EXPECT_TRUE(client.closed_by_server());
}

// The three requests go out in one write. read_answer takes the answers one at a time from
// pending_, and only the last request asks for close.
TEST(SitesServerTest, PipelinedRequestsAreAnsweredInOrder) {
  Running running;
  Client client(running.port());
  ASSERT_TRUE(client.send(get("/echo?1") + get("/api/json") + get("/echo?3", "Connection: close\r\n")));
  EXPECT_NE(client.read_answer().find("query=1\n"), std::string::npos);
  EXPECT_EQ(header_of(client.read_answer(), "Content-Type"), "application/json; charset=utf-8");
  const std::string third = client.read_answer();
  EXPECT_NE(third.find("query=3\n"), std::string::npos);
  EXPECT_EQ(header_of(third, "Connection"), "close");
  EXPECT_TRUE(client.closed_by_server());
}

// 200 threads connect at once, and three in four ask for close. Each answer must carry its own
// query number, so mixed-up answers count as missing.
TEST(SitesServerTest, ManyConcurrentClientsAreAllAnswered) {
  Running running;
  constexpr int kClients = 200;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      Client client(running.port());
      // Every fourth client keeps its connection open after its answer.
      const bool keep = i % 4 == 0;
      if (!client.send(get("/echo?" + std::to_string(i), keep ? "" : "Connection: close\r\n"))) return;
      const std::string answer = client.read_answer(30s);
      if (status_of(answer) == 200 && answer.find("query=" + std::to_string(i) + "\n") != std::string::npos) {
        ++answered;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(answered.load(), kClients);
}

// A second server binding the first one's port must fail with exactly this message.
TEST(SitesServerTest, StopBeforeServeAndATakenPort) {
  std::string error;
  auto router = Router::make(test::echo_kinds(), error);
  SitesServer first(std::move(*router));
  ASSERT_TRUE(first.bind("127.0.0.1", 0, error)) << error;

  auto again = Router::make(test::echo_kinds(), error);
  SitesServer second(std::move(*again));
  EXPECT_FALSE(second.bind("127.0.0.1", first.port(), error));
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": the port is already in use");

  // A stop that comes before serve() still ends it.
  first.stop();
  std::thread serving([&] { first.serve(); });
  serving.join();
  EXPECT_FALSE(first.running());
}

// reset() destroys Running, which calls stop() and joins. Both clients must then see the close
// within 1 s, so neither the idle nor the stalled connection may hold serve() open.
TEST(SitesServerTest, StopEndsServeWhileClientsAreConnected) {
  auto running = std::make_unique<Running>();
  Client idle(running->port());
  ASSERT_TRUE(idle.send(get("/page")));
  ASSERT_EQ(status_of(idle.read_answer()), 200);
  Client stalled(running->port());
  ASSERT_TRUE(stalled.send("GET /ec"));
  running.reset();  // stop() and join: must not wait for either client
  EXPECT_TRUE(idle.closed_by_server(1s));
  EXPECT_TRUE(stalled.closed_by_server(1s));
}

// Counts the answers in what a connection received.
std::size_t answers_in(const std::string& received) {
  std::size_t count = 0;
  for (std::size_t at = received.find("HTTP/1."); at != std::string::npos; at = received.find("HTTP/1.", at + 1)) {
    ++count;
  }
  return count;
}

// Lower-case hex without a prefix, the form chunk sizes take. Twenty characters hold the 16 digits
// of any 64-bit value plus the terminating zero.
std::string hex(std::size_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

TEST(SitesServerTest, AFaultyRequestIsTheLastOneAnswered) {
  Running running(quick_limits());
  // Each case carries a well-formed request behind the faulty one (in its
  // body or after it) that must never be answered.
  const std::string smuggled = get("/echo?smuggled");
  const std::string n = std::to_string(smuggled.size());
  // The headers go before the blank line and the smuggled request sits where a body would be.
  // `headers` must not end in CR LF, because one is added here.
  const auto post_with = [&](const std::string& headers) {
    return "POST /echo HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n\r\n" + smuggled;
  };
  const RequestCase cases[] = {
      {"GET /a b HTTP/1.1\r\n" + smuggled, 400, "a request line that cannot be parsed"},
      {"GET /a b HTTP/1.1\r\nGET /api/mobile?number=13800000000 HTTP/1.1\r\n\r\n", 400,
       "the bad request line followed by a whole request line"},
      {post_with("Transfer-Encoding: chunked") + "zz\r\n\r\n" + smuggled, 400, "a chunk size that is not hex"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n" + smuggled, 400,
       "a chunk longer than its size"},
      {post_with("Content-Length: 0x" + hex(smuggled.size())), 400, "a Content-Length in hex"},
      {post_with("Content-Length: +" + n), 400, "a Content-Length with a sign"},
      {post_with("Content-Length: 0\r\nContent-Length: " + n), 400, "two Content-Lengths that disagree"},
      {post_with("Content-Length: " + n + "\r\nContent-Length: " + n), 400, "the same Content-Length twice"},
      {post_with("Content-Length: " + n + ", " + n), 400, "a Content-Length list"},
      {post_with("Content-Length: " + n + "\r\nTransfer-Encoding: chunked"), 400,
       "Content-Length, then Transfer-Encoding"},
      {post_with("Transfer-Encoding: chunked\r\nContent-Length: " + n), 400, "Transfer-Encoding, then Content-Length"},
      {post_with("Transfer-Encoding: gzip"), 400, "a transfer coding other than chunked"},
      {post_with("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked"), 400, "chunked given twice"},
      {"GET /echo HTTP/1.1\r\n\r\n" + smuggled, 400, "HTTP/1.1 without Host"},
      {"POST /echo HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled, 411, "a POST without a length"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    // With every byte in hand at once, a server that kept parsing after the fault would find the
    // request behind it.
    ASSERT_TRUE(client.send(c.request));  // one write: the server has every byte at once
    const std::string received = client.read_all();
    EXPECT_EQ(status_of(received), c.status) << received;
    // Exactly one answer, the refusal, and it must close the connection.
    EXPECT_EQ(answers_in(received), 1u) << received;
    EXPECT_EQ(header_of(received, "Connection"), "close");
    // The echo body would show "smuggled" in its query. "number" appears only in the request line
    // of the second case.
    EXPECT_EQ(received.find("smuggled"), std::string::npos) << "the request behind was answered";
    EXPECT_EQ(received.find("number"), std::string::npos) << "the request behind was answered";
  }
}

TEST(SitesServerTest, RangeIsIgnoredAndTheWholeAnswerSentOnce) {
  Running running;
  Client plain(running.port());
  ASSERT_TRUE(plain.send(get("/")));
  const std::string whole = body_of(plain.read_answer());
  ASSERT_FALSE(whole.empty());

  // "bytes=0-" followed by 2,699 copies of ",0-" makes a Range line of about 8 KB, within the head
  // limit, so only the Range handling is exercised.
  std::string many = "Range: bytes=0-";
  for (int i = 1; i < 2700; ++i) many += ",0-";
  const struct {
    std::string header;
    const char* comment;
  } cases[] = {
      {many + "\r\n", "2,700 overlapping ranges in an 8 KB request"},
      {"Range: bytes=0-9\r\n", "one range"},
      {"Range: bytes=999999-\r\n", "a range past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    ASSERT_TRUE(client.send(get("/", c.header)));
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_EQ(header_of(answer, "Content-Type"), "text/html; charset=gbk");
    // Every case, including the range past the end, must get the plain 200 with the whole body and
    // no Content-Range.
    EXPECT_EQ(header_of(answer, "Content-Range"), "");
    EXPECT_EQ(body_of(answer), whole);
  }
}

TEST(SitesServerTest, LimitsHoldAtTheirEdges) {
  // Default-constructed, so the edges tested are the defaults.
  const ServerLimits limits;  // the limits README states
  Running running(limits);
  // `bytes` counts the request line with its CR LF; 21 of them are fixed text, and the rest is
  // query.
  const auto request_line_of = [](std::size_t bytes) {
    return "GET /echo?" + std::string(bytes - 21, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n";
  };
  // `bytes` counts the whole head, including the final blank line. The fixed start is 36 bytes and
  // the end adds 4, so a head of 32768 bytes gets 32728 bytes of padding.
  const auto head_of = [](std::size_t bytes) {
    const std::string start = "GET /echo HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    return start + std::string(bytes - start.size() - 4, 'p') + "\r\n\r\n";
  };
  // Host counts as the first line, and the loop adds lines - 1 more, so header_lines(100) sends
  // exactly 100 header lines.
  const auto header_lines = [](std::size_t lines) {
    std::string request = "GET /echo HTTP/1.1\r\nHost: x\r\n";
    for (std::size_t i = 1; i < lines; ++i) request += "X-" + std::to_string(i) + ": v\r\n";
    return request + "\r\n";
  };
  const auto body_of_size = [](std::size_t bytes) {
    return "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n" +
           std::string(bytes, 'b');
  };
  // A single chunk holding the whole body, followed by the closing zero-size chunk.
  const auto chunked_of_size = [](std::size_t bytes) {
    return "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + hex(bytes) + "\r\n" +
           std::string(bytes, 'c') + "\r\n0\r\n\r\n";
  };
  const RequestCase cases[] = {
      {request_line_of(ServerLimits::kMaxRequestLine), 200, "a request line of 8 KiB with its CR LF"},
      {request_line_of(ServerLimits::kMaxRequestLine + 1), 414, "one byte more"},
      {head_of(limits.max_head), 200, "a head of 32 KiB with its blank line"},
      {head_of(limits.max_head + 1), 400, "one byte more"},
      {header_lines(limits.max_header_lines), 200, "100 header lines"},
      {header_lines(limits.max_header_lines + 1), 400, "101 header lines"},
      {body_of_size(limits.max_body), 200, "a body of 64 KiB"},
      {body_of_size(limits.max_body + 1), 413, "one byte more"},
      {chunked_of_size(limits.max_body), 200, "a chunked body of 64 KiB"},
      {chunked_of_size(limits.max_body + 1), 413, "one byte more"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.comment);
    Client client(running.port());
    // As in the oversized cases, the server may close before it has read every byte.
    client.send(c.request);  // the server may stop reading before the end
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), c.status) << answer.substr(0, 200);
    // Only refusals must close the connection; an accepted request may leave it open.
    if (c.status != 200) {
      EXPECT_TRUE(client.closed_by_server());
    }
  }
}

TEST(SitesServerTest, AClientWaitingToSendItsBodyIsToldToGoOn) {
  Running running;
  Client client(running.port());
  // With Expect: 100-continue, the server sends an interim 100 before reading the body. That
  // interim answer has no Content-Length, so read_answer returns it alone, and the body is sent
  // only after it.
  ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n"));
  EXPECT_EQ(client.read_answer(), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.send("a=bc"));
  const std::string answer = client.read_answer();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_NE(body_of(answer).find("body=a=bc\n"), std::string::npos) << answer;
}

TEST(SitesServerTest, HeadGivesTheLengthWithoutTheBody) {
  Running running;
  Client get_client(running.port());
  ASSERT_TRUE(get_client.send(get("/page")));
  const std::string whole = get_client.read_answer();
  Client head_client(running.port());
  ASSERT_TRUE(head_client.send("HEAD /page HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  const std::string head = head_client.read_all();
  EXPECT_EQ(status_of(head), 200);
  // The HEAD answer's Content-Length must equal the size of the GET body, while no body bytes
  // follow the head.
  EXPECT_EQ(header_of(head, "Content-Length"), std::to_string(body_of(whole).size()));
  EXPECT_EQ(body_of(head), "");
}

TEST(SitesServerTest, SilentAndTricklingClientsAreClosedAfterTheHeadTimeout) {
  Running running(quick_limits());
  Client silent(running.port());
  ASSERT_TRUE(silent.connected());
  // A client that sends nothing gets nothing back and is closed once the head timeout passes.
  EXPECT_EQ(silent.read_all(), "") << "nothing asked, nothing answered";
  EXPECT_TRUE(silent.closed_by_server());

  // One byte at a time, slower than the head may take: sending keeps no
  // connection alive.
  Client trickling(running.port());
  // 39 bytes at 50 ms each take about 2 s, far beyond the 300 ms head timeout, so the server
  // answers 408 in the middle of the request. The loop stops once a send fails.
  const std::string request = get("/echo");
  for (char c : request) {
    if (!trickling.send(std::string(1, c))) break;
    std::this_thread::sleep_for(50ms);
  }
  const std::string received = trickling.read_all();
  EXPECT_EQ(status_of(received), 408) << received;
  EXPECT_EQ(answers_in(received), 1u);
  EXPECT_TRUE(trickling.closed_by_server());

  Client kept(running.port());
  ASSERT_TRUE(kept.send(get("/page")));
  ASSERT_EQ(status_of(kept.read_answer()), 200);
  // After its answer the connection is idle, and it is closed by the same time-out within
  // closed_by_server's 10 s wait.
  EXPECT_TRUE(kept.closed_by_server()) << "an idle keep-alive connection is closed too";
}

// Raises this process's descriptor limit as far as allowed; the new limit.
rlim_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

TEST(SitesServerTest, ManySilentAndTricklingConnectionsDoNotHoldAnswers) {
  // Both ends of each connection live in this process.
  const std::size_t connections = std::min<std::size_t>(2000, (raise_descriptor_limit() - 100) / 2);
  ServerLimits limits;
  limits.head_timeout = 60s;  // longer than the test may take
  Running running(limits);
  std::vector<std::unique_ptr<Client>> held;
  for (std::size_t i = 0; i < connections; ++i) {
    held.push_back(std::make_unique<Client>(running.port()));
    ASSERT_TRUE(held.back()->connected());
    // Odd-numbered connections send half a head and then stop. The even ones send nothing at all.
    if (i % 2 == 1) {
      ASSERT_TRUE(held.back()->send("GET /echo HTTP/1.1\r\nHo"));  // half a head, then nothing
    }
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    Client client(running.port());
    ASSERT_TRUE(client.send(get("/page", "Connection: close\r\n")));
    EXPECT_EQ(status_of(client.read_answer()), 200);
  }
}

// With max_connections 4, four silent connections fill every slot. The fifth must get 503 with
// close straight away, without sending a request.
TEST(SitesServerTest, BeyondTheCapNewConnectionsAreRefusedAtOnce) {
  ServerLimits limits;
  limits.max_connections = 4;
  limits.head_timeout = 60s;
  Running running(limits);
  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Client>(running.port()));
  Client refused(running.port());
  const std::string received = refused.read_all();
  EXPECT_EQ(status_of(received), 503) << received;
  EXPECT_EQ(header_of(received, "Connection"), "close");
  EXPECT_TRUE(refused.closed_by_server());

  // A slot that frees up is used again.
  held.front().reset();
  int status = 0;
  for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
    Client client(running.port());
    client.send(get("/page"));
    status = status_of(client.read_answer());
    if (status != 200) std::this_thread::yield();
  }
  EXPECT_EQ(status, 200);
}

// One I/O thread only. /held blocks inside the kind, and /named on a second connection must still
// be answered, which shows the blocking answer runs off that thread.
TEST(SitesServerTest, AnAnswerThatWaitsHoldsNoIoThread) {
  ServerLimits limits;
  limits.threads = 1;
  auto kind = std::make_unique<test::HeldKind>();
  const test::HeldKind& held = *kind;
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::move(kind));
  Running running(limits, std::move(kinds));
  // Its destructor releases the held kind. It is declared after `running`, so it is destroyed
  // first: even when an assertion ends the test early, /held is released before Running stops and
  // joins the server.
  struct Release {
    const test::HeldKind& kind;
    ~Release() { kind.release(); }
  } release_at_the_end{held};

  Client waiting(running.port());
  ASSERT_TRUE(waiting.send(get("/held")));
  held.wait_for_held(1);
  // The one I/O thread is free while /held waits (as a DNS look-up would).
  Client other(running.port());
  ASSERT_TRUE(other.send(get("/named")));
  const std::string answer = other.read_answer();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(body_of(answer), "held");
  held.release();
  EXPECT_EQ(body_of(waiting.read_answer()), "released");
}

// reload() loaders return a shared_ptr<const Router>. Each router holds one HeldKind, whose /named
// answer and report both give the name.
std::shared_ptr<const Router> named_router(const std::string& name) {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::make_unique<test::HeldKind>(name));
  std::string error;
  auto router = Router::make(std::move(kinds), error);
  return std::make_shared<const Router>(std::move(*router));
}

// Four clients loop on /named on kept-alive connections and reconnect when an answer says close.
// Any answer that is not 200 with a body starting with "v" counts as failed.
TEST(SitesServerTest, AReloadSwapsTheRouterWithoutFailingARequest) {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::make_unique<test::HeldKind>("v0"));
  Running running(ServerLimits{}, std::move(kinds));
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&] {
      auto client = std::make_unique<Client>(running.port());
      while (!done) {
        if (!client->send(get("/named"))) {
          ++failed;
          return;
        }
        const std::string answer = client->read_answer();
        if (status_of(answer) == 200 && body_of(answer).rfind("v", 0) == 0) {
          ++answered;
        } else {
          ++failed;
          ADD_FAILURE() << answer;
        }
        if (header_of(answer, "Connection") == "close") client = std::make_unique<Client>(running.port());
      }
    });
  }
  // The reloads are quick: let the clients be answered before, between and
  // after them, or a fast machine swaps every router before any request.
  const auto wait_for_answers = [&](int more) {
    const int target = answered + more;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (answered < target && failed == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  wait_for_answers(8);
  // The first report line of the router in use, "named " followed by its version.
  const auto current_name = [&] { return running.server().router()->report().front(); };
  const auto wait_for = [&](const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (current_name() != name && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return current_name();
  };
  for (int version = 1; version <= 20; ++version) {
    const std::string name = "v" + std::to_string(version);
    // Each reload is waited for until the swap shows, and then two more answers are waited for, so
    // requests land between the swaps.
    running.server().reload([name] { return named_router(name); });
    EXPECT_EQ(wait_for("named " + name), "named " + name);
    wait_for_answers(2);
  }
  // A load that fails keeps the router in use; loads run in order.
  std::atomic<bool> failed_load_ran{false};
  // A loader that returns nullptr is a failed load and leaves the router in use. The load after it
  // must still run and take effect.
  running.server().reload([&]() -> std::shared_ptr<const Router> {
    failed_load_ran = true;
    return nullptr;
  });
  running.server().reload([] { return named_router("v-after"); });
  EXPECT_EQ(wait_for("named v-after"), "named v-after");
  EXPECT_TRUE(failed_load_ran);
  wait_for_answers(8);
  done = true;
  for (auto& client : clients) client.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(answered.load(), 0);

  // A fresh connection after everything else must be served by the last router loaded.
  Client client(running.port());
  ASSERT_TRUE(client.send(get("/named")));
  EXPECT_EQ(body_of(client.read_answer()), "v-after");
}

TEST(SitesServerTest, IdleExitEndsServeByItself) {
  ServerLimits limits;
  limits.idle_exit = 200ms;
  std::string error;
  auto router = Router::make(test::echo_kinds(), error);
  SitesServer server(std::move(*router), limits);
  ASSERT_TRUE(server.bind("127.0.0.1", 0, error)) << error;
  bool served = false;
  std::thread serving([&] { served = server.serve(); });
  // With no connections at all, serve() must return true on its own once 200 ms pass.
  serving.join();  // no stop(): only the idle time ends it
  EXPECT_TRUE(served);
  EXPECT_FALSE(server.running());
}

}  // namespace
}  // namespace chaxun::sites
