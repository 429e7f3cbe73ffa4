// The HTTP side of chaxun-sites: cpp-httplib behind limits of our own. Every
// connection is read through a stream that bounds the request line, the
// header block and the body, and gives each request a deadline, so that no
// client can make the service hold unbounded memory or a worker forever.
// What the client is answered when a bound is hit:
//   request line longer than kMaxRequestLine bytes     -> 414
//   header block over its bytes or lines, bad syntax   -> 400
//   Content-Length above max_body                      -> 413
//   chunked or unsized body above max_body, a body that stops short of its
//   Content-Length, a request not complete within its deadline -> 400
// After any of these, and after a request with a body the route does not
// read, the connection is closed (Connection: close).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "service/server/router.h"

namespace chaxun::sites {

struct ServerLimits {
  // cpp-httplib answers 414 above 8192 bytes (CR LF included); Debian builds
  // that limit into the library, so it cannot be changed here.
  static constexpr std::size_t kMaxRequestLine = 8192;

  std::size_t max_head = 32 * 1024;   // request line and header lines, bytes
  std::size_t max_header_lines = 100;  // header lines after the request line
  std::size_t max_body = 64 * 1024;    // request body, bytes
  // How long one read may wait for the client's next bytes.
  std::chrono::milliseconds read_timeout{5000};
  // How long a whole request (head and body) may take to arrive.
  std::chrono::milliseconds request_timeout{10000};
  // How long an idle keep-alive connection is kept; it is closed sooner when
  // other connections wait for a worker.
  std::chrono::milliseconds keep_alive_timeout{5000};
  std::size_t keep_alive_max_requests = 1000;
  // Worker threads; each serves one connection at a time.
  std::size_t threads = 64;
  // Connections the kernel queues before they are accepted.
  int backlog = 1024;
};

class SitesServer {
 public:
  SitesServer(Router router, ServerLimits limits = {});
  ~SitesServer();
  SitesServer(const SitesServer&) = delete;
  SitesServer& operator=(const SitesServer&) = delete;

  // Binds to `host` (a name or a literal address, IPv6 without brackets) and
  // `port` (0: a free port) and starts queueing connections. False, with
  // `error` saying why (for example that the port is taken), when it cannot.
  bool bind(const std::string& host, int port, std::string& error);
  // The port bound to; 0 before bind() succeeded.
  int port() const { return port_; }

  // Accepts and answers connections until stop(). Call once, after bind();
  // returns false when the server could not run.
  bool serve();
  // Makes serve() return (at once when it has not started yet) after the
  // requests being answered are done; waits for that only when serve() runs
  // on another thread. Safe from any thread, any number of times.
  void stop();
  // True while serve() accepts connections.
  bool running() const;

 private:
  class Http;
  std::unique_ptr<Http> http_;
  int port_ = 0;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> serving_{false};
};

}  // namespace chaxun::sites
