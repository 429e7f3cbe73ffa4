// The HTTP side of chaxun-sites: Boost.Beast over Asio, a small fixed number
// of threads, one session object per connection, each with its own timer.
// The parsing of requests is Beast's, kept strict; this adapter turns a parsed
// request into a Request, asks the Router and writes its Response.
//
// What a client is answered when a request breaks a rule; every one of these
// answers carries "Connection: close", and the connection is closed after it
// (nothing the client sent after the faulty request is ever answered):
//   request line above kMaxRequestLine bytes (CR LF included)           -> 414
//   head (request line and header lines) above max_head bytes, more than
//   max_header_lines header lines, bad syntax, an unknown method or
//   HTTP version, a bad chunk, a Content-Length that is not plain digits
//   or is given twice, Content-Length with Transfer-Encoding, a
//   Transfer-Encoding whose last coding is not chunked                  -> 400
//   a POST without Content-Length or chunked body                       -> 411
//   a body above max_body (declared or as it arrives)                   -> 413
//   a request begun but not complete within its time                    -> 408
// A connection that sends nothing within head_timeout is closed without an
// answer. A request with a body its route does not take is answered, then
// the connection is closed. Range is never honoured: every answer is whole.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "service/server/router.h"

namespace chaxun::sites {

struct ServerLimits {
  static constexpr std::size_t kMaxRequestLine = 8192;

  std::size_t max_head = 32 * 1024;    // request line and header lines with their CR LF, bytes
  std::size_t max_header_lines = 100;  // header lines after the request line
  std::size_t max_body = 64 * 1024;    // request body, bytes (after chunked decoding)
  // From a connection's start, or the end of its previous answer, until a
  // whole request head has arrived.
  std::chrono::milliseconds head_timeout{5000};
  // From the start of a request until its body has arrived.
  std::chrono::milliseconds request_timeout{10000};
  // How long the client may take to receive an answer.
  std::chrono::milliseconds write_timeout{10000};
  // Requests served on one connection before it is closed.
  std::size_t keep_alive_max_requests = 1000;
  // Open connections; one more is answered 503 and closed at once. Lowered
  // to what the descriptor limit allows.
  std::size_t max_connections = 16384;
  // Threads that serve the sockets, and threads that compute answers marked
  // may_block (and reloads).
  std::size_t threads = 2;
  std::size_t blocking_threads = 4;
  // After idle_exit without a request, serve() returns; 0: never.
  std::chrono::milliseconds idle_exit{0};
  // Connections the kernel queues before they are accepted.
  int backlog = 1024;
};

class SitesServer {
 public:
  explicit SitesServer(std::shared_ptr<const Router> router, ServerLimits limits = {});
  explicit SitesServer(Router router, ServerLimits limits = {});
  ~SitesServer();
  SitesServer(const SitesServer&) = delete;
  SitesServer& operator=(const SitesServer&) = delete;

  // Binds to `host` (a name or a literal address, IPv6 without brackets) and
  // `port` (0: a free port) and starts queueing connections. False, with
  // `error` saying why (for example that the port is taken), when it cannot.
  bool bind(const std::string& host, int port, std::string& error);
  // Serves `fd`, a socket already bound and listening (socket activation),
  // instead of binding; the server owns it from then on, even on failure.
  // False, with `error`, when it is not a listening TCP socket.
  bool adopt(int fd, std::string& error);
  // The address and port listened on ("127.0.0.1", "::1"); empty and 0
  // before bind() or adopt() succeeded.
  const std::string& address() const { return address_; }
  int port() const { return port_; }

  // Runs `handler` on a server thread whenever `signal_number` arrives, while
  // serve() runs. Call before serve(). The handler must not block.
  void on_signal(int signal_number, std::function<void()> handler);

  // Accepts and answers connections until stop() (or idle_exit). Call once,
  // after bind() or adopt(); returns false when the server could not run.
  // When it returns every connection is closed.
  bool serve();
  // Makes serve() return, at once when it has not started yet; requests
  // being answered are dropped. Safe from any thread, any number of times.
  void stop();
  // True while serve() accepts connections.
  bool running() const { return running_; }

  // The router requests are answered with now.
  std::shared_ptr<const Router> router() const;
  // Runs `load` on a blocking thread and, when it gives a router, answers
  // every later request with it; a request already begun finishes with the
  // router it started with. nullptr keeps the current router (`load` reports
  // why). Returns at once; loads run one at a time, in order. Safe from any
  // thread; loads asked after serve() has returned are dropped.
  void reload(std::function<std::shared_ptr<const Router>()> load);

 private:
  class Engine;
  // Sessions take the router once and again only after a swap (Engine
  // counts swaps), so this lock is taken about once per connection.
  mutable std::mutex router_mutex_;
  std::shared_ptr<const Router> router_;
  ServerLimits limits_;
  mutable std::mutex engine_mutex_;  // guards engine_, which serve() ends
  std::unique_ptr<Engine> engine_;
  std::string address_;
  int port_ = 0;
  std::atomic<bool> running_{false};
};

}  // namespace chaxun::sites
