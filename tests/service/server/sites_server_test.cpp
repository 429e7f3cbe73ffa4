// The server over real sockets, with the echo kind: limits and hostile
// requests (desync, Range, slow and silent clients), keep-alive, content
// types, concurrency, answers that block, reloads, start and stop.
#include "service/server/sites_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
        if (length_at != std::string::npos && length_at < head_end) length = std::stoul(pending_.substr(length_at + 16));
        if (pending_.size() >= head_end + 4 + length) {
          std::string answer = pending_.substr(0, head_end + 4 + length);
          pending_.erase(0, answer.size());
          return answer;
        }
      }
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

int status_of(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : -1;
}

std::string body_of(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string header_of(const std::string& answer, const std::string& name) {
  const std::size_t at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos || at > answer.find("\r\n\r\n")) return {};
  const std::size_t start = at + name.size() + 4;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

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
    if (c.status != 200) {
      EXPECT_EQ(header_of(answer, "Content-Type"), "text/plain; charset=us-ascii");
      EXPECT_EQ(body_of(answer).substr(0, 3), std::to_string(c.status));
      EXPECT_EQ(answer.find("secret"), std::string::npos) << "the exception's text stays inside";
    }
  }
  Client client(running.port());
  ASSERT_TRUE(client.send("PUT /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(header_of(client.read_answer(), "Allow"), "GET, HEAD, POST");
}

TEST(SitesServerTest, OversizedRequestsAreRefusedAndTheConnectionClosed) {
  ServerLimits limits = quick_limits();
  Running running(limits);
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
    client.send(c.request);  // the server may stop reading before the end
    const std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), c.status) << answer.substr(0, 200);
    EXPECT_EQ(header_of(answer, "Connection"), "close");
    EXPECT_TRUE(client.closed_by_server());
  }
  // The largest request line that is accepted.
  Client client(running.port());
  const std::string longest = "GET /echo?" + std::string(ServerLimits::kMaxRequestLine - 21, 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(longest.size(), ServerLimits::kMaxRequestLine);
  ASSERT_TRUE(client.send(longest + "Host: x\r\n\r\n"));
  EXPECT_EQ(status_of(client.read_answer()), 200);
}

TEST(SitesServerTest, IncompleteRequestsEndWithoutHoldingTheServer) {
  Running running(quick_limits());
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

}  // namespace
}  // namespace chaxun::sites
