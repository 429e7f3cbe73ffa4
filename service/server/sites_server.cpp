#include "service/server/sites_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

namespace chaxun::sites {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting worker looks whether the server is stopping.
constexpr milliseconds kWaitSlice{50};
// After a request was cut short, how long and how much of what the client
// still sends is read and dropped before closing, so that the answer is not
// lost to a reset.
constexpr milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kWriteFlushSize = 64 * 1024;

bool expects_body(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// The text form of a socket address; IPv4 addresses mapped into IPv6 are
// given as IPv4.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
      ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// cpp-httplib's worker pool, counting the connections that wait for a
// worker so that idle keep-alive connections can make room for them.
class WorkerPool final : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t threads) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) workers_.emplace_back([this] { work(); });
  }
  ~WorkerPool() override = default;

  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      waiting_.store(jobs_.size());
    }
    changed_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      shutdown_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  bool others_waiting() const { return waiting_.load() > 0; }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        waiting_.store(jobs_.size());
      }
      job();
    }
  }

  std::vector<std::thread> workers_;
  std::deque<std::function<void()>> jobs_;
  std::atomic<std::size_t> waiting_{0};
  bool shutdown_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// One client connection as cpp-httplib reads and writes it. Reads are
// buffered and bounded per request: the head byte by byte (cpp-httplib reads
// it so), counting its lines and bytes, the body in chunks up to max_body.
// When a bound is hit the stream is "cut": in the head it reports the end of
// the input, so that cpp-httplib answers 414 or 400 with what it has; in
// the body it reports an error (400, or 413 for a Content-Length above the
// limit). Writes are gathered and sent once per answer, or before the stream
// waits for the client.
class Connection final : public httplib::Stream {
 public:
  Connection(int fd, const ServerLimits& limits, const std::atomic<socket_t>& listening)
      : fd_(fd), limits_(limits), listening_(listening) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_text(address, remote_ip_, remote_port_);
    }
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_text(address, local_ip_, local_port_);
    }
  }

  bool is_readable() const override { return pos_ < end_; }
  bool is_writable() const override { return !write_failed_; }

  ssize_t read(char* out, size_t size) override {
    if (size == 0) return 0;
    if (cut_) return in_head_ ? 0 : -1;
    if (pos_ == end_ && !fill()) return in_head_ ? 0 : -1;
    if (!in_head_) {
      const std::size_t room = limits_.max_body - body_bytes_;
      const std::size_t n = std::min({size, end_ - pos_, room});
      if (n == 0) {
        cut_ = true;
        return -1;
      }
      std::memcpy(out, buffer_.data() + pos_, n);
      pos_ += n;
      body_bytes_ += n;
      return static_cast<ssize_t>(n);
    }
    std::size_t n = 0;
    while (n < size && pos_ < end_ && in_head_) {
      const std::size_t line_limit = line_number_ == 0 ? ServerLimits::kMaxRequestLine + 1 : limits_.max_head;
      if (line_length_ >= line_limit || head_bytes_ >= limits_.max_head ||
          line_number_ > limits_.max_header_lines) {
        cut_ = true;
        break;
      }
      const char c = buffer_[pos_++];
      out[n++] = c;
      ++head_bytes_;
      ++line_length_;
      if (c == '\n') {
        // cpp-httplib ends the header block at a line that is exactly CR LF.
        if (line_number_ > 0 && line_length_ == 2 && previous_ == '\r') in_head_ = false;
        ++line_number_;
        line_length_ = 0;
      }
      previous_ = c;
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, size_t size) override {
    if (write_failed_) return -1;
    output_.append(data, size);
    if (output_.size() >= kWriteFlushSize && !flush()) return -1;
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remote_ip_;
    port = remote_port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = local_ip_;
    port = local_port_;
  }
  socket_t socket() const override { return fd_; }

  // Waits up to `timeout` for the next request's first bytes. False when
  // none come, the client closed, the server stops, or (`yield`) other
  // connections wait for a worker while this one is idle.
  bool wait_for_request(milliseconds timeout, const WorkerPool* yield) {
    if (pos_ < end_) return true;
    if (!flush()) return false;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || listening_ == INVALID_SOCKET) return false;
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, kWaitSlice).count()));
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0) return receive() > 0;
      if (yield != nullptr && yield->others_waiting()) return false;
    }
  }

  // Starts a request: its head and body bounds and its deadline.
  void begin_request() {
    in_head_ = true;
    line_number_ = 0;
    line_length_ = 0;
    head_bytes_ = 0;
    body_bytes_ = 0;
    previous_ = 0;
    deadline_ = Clock::now() + limits_.request_timeout;
  }

  // Sends what was written. False when the client cannot take it.
  bool flush() {
    std::size_t sent = 0;
    while (sent < output_.size() && !write_failed_) {
      const ssize_t n = ::send(fd_, output_.data() + sent, output_.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        write_failed_ = true;  // includes the send time-out (SO_SNDTIMEO)
      }
    }
    output_.clear();
    return !write_failed_;
  }

  // A bound was hit, the client stalled or a request is left unread: the
  // connection must not serve another request.
  bool finished() const { return cut_ || read_failed_ || write_failed_ || close_after_answer_; }
  void close_after_answer() { close_after_answer_ = true; }
  // True when the client may still be sending the request the connection
  // stopped reading.
  bool unread_input() const { return cut_ || close_after_answer_ || pos_ < end_; }

 private:
  // Reads more bytes, waiting up to the read time-out and the request's
  // deadline. False at the end of the input, on error or time-out.
  bool fill() {
    if (read_failed_ || !flush()) return false;
    for (;;) {
      const auto now = Clock::now();
      const auto left = std::min(std::chrono::duration_cast<milliseconds>(deadline_ - now), limits_.read_timeout);
      if (left.count() <= 0 || listening_ == INVALID_SOCKET) break;
      // The read time-out counts from the last bytes received.
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, kWaitSlice).count()));
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0) return receive() > 0;
      if (Clock::now() - last_receive_ >= limits_.read_timeout) break;
    }
    read_failed_ = true;
    return false;
  }

  // One recv into the empty buffer; its result.
  ssize_t receive() {
    buffer_.resize(kReadChunk);
    ssize_t n;
    do {
      n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      read_failed_ = true;
      pos_ = end_ = 0;
      return n;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    last_receive_ = Clock::now();
    return n;
  }

  int fd_;
  const ServerLimits& limits_;
  const std::atomic<socket_t>& listening_;
  std::string remote_ip_, local_ip_;
  int remote_port_ = -1, local_port_ = -1;

  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::string output_;

  bool in_head_ = true;
  std::size_t line_number_ = 0, line_length_ = 0, head_bytes_ = 0, body_bytes_ = 0;
  char previous_ = 0;
  Clock::time_point deadline_ = Clock::now();
  Clock::time_point last_receive_ = Clock::now();

  bool cut_ = false, read_failed_ = false, write_failed_ = false, close_after_answer_ = false;
};

// The connection the calling worker serves (handlers run on that worker).
thread_local Connection* current_connection = nullptr;

void announce_close(httplib::Response& response) {
  if (response.get_header_value("Connection") != "close") response.set_header("Connection", "close");
}

// Reads and drops what the client still sends, for a bounded time, after
// this side stopped writing.
void linger(int fd) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = Clock::now() + kLingerTime;
  std::size_t dropped = 0;
  char sink[4096];
  while (dropped < kLingerBytes) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
}

// "413 Payload Too Large" and so on, for the statuses cpp-httplib answers
// by itself.
std::string status_line(int status) {
  const char* reason = "Error";
  switch (status) {
    case 400: reason = "Bad Request"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 413: reason = "Payload Too Large"; break;
    case 414: reason = "URI Too Long"; break;
    case 416: reason = "Range Not Satisfiable"; break;
    case 417: reason = "Expectation Failed"; break;
    case 500: reason = "Internal Server Error"; break;
    default: break;
  }
  return std::to_string(status) + " " + reason;
}

// Why binding `host`:`port` fails, as the system says it.
std::string bind_failure(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) return ::gai_strerror(resolved);
  std::string why = "cannot bind";
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd >= 0) {
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
      why = errno == EADDRINUSE ? "the port is already in use" : std::strerror(errno);
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return why;
}

std::string regex_escaped(const std::string& text) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

class SitesServer::Http final : public httplib::Server {
 public:
  Http(Router router, ServerLimits limits) : router_(std::move(router)), limits_(limits) {
    new_task_queue = [this] {
      auto* pool = new WorkerPool(limits_.threads);
      pool_ = pool;
      return pool;
    };
    set_keep_alive_max_count(limits_.keep_alive_max_requests);
    set_keep_alive_timeout(std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.keep_alive_timeout).count()));
    set_payload_max_length(limits_.max_body);
    // Address reuse only: cpp-httplib's default also sets SO_REUSEPORT, which
    // would let a second service share a port that is already taken.
    set_socket_options([](socket_t fd) {
      int yes = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // Every request without a body to read is answered here, before
    // cpp-httplib looks at its own routes; POST to a POST route goes on to
    // have its body read and reaches the handler below.
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      const Request ours = to_request(request);
      if (request.method == "POST" && router_.allowed_methods(ours.path).find("POST") != std::string::npos) {
        return HandlerResponse::Unhandled;
      }
      // A body left unread would be taken for the next request.
      if ((expects_body(request.method) || request.has_header("Transfer-Encoding") ||
           (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0")) &&
          current_connection != nullptr) {
        current_connection->close_after_answer();
        announce_close(response);
      }
      answer(ours, response);
      return HandlerResponse::Handled;
    });
    for (const Route& route : router_.routes()) {
      if (route.method != "POST") continue;
      Post(regex_escaped(route.path), [this](const httplib::Request& request, httplib::Response& response) {
        Request ours = to_request(request);
        ours.body = request.body;
        answer(ours, response);
      });
    }
    // cpp-httplib's own error answers (400, 413, 414, ...) get a short text.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
      if (current_connection != nullptr && current_connection->finished()) announce_close(response);
      if (!response.body.empty()) return HandlerResponse::Unhandled;
      response.set_content(status_line(response.status) + "\n", "text/plain; charset=us-ascii");
      return HandlerResponse::Handled;
    }));
    set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      response.status = 500;
      response.set_content("500 Internal Server Error\n", "text/plain; charset=us-ascii");
    });
  }

  // Lets the kernel queue more connections than cpp-httplib's built-in
  // backlog (listen() again on a listening socket only changes it).
  void raise_backlog() { ::listen(svr_sock_, limits_.backlog); }

 private:
  static Request to_request(const httplib::Request& request) {
    Request ours;
    ours.method = request.method;
    const std::size_t query = request.target.find('?');
    ours.path = request.target.substr(0, query);
    if (query != std::string::npos) ours.raw_query = request.target.substr(query + 1);
    ours.remote_address = request.remote_addr;
    return ours;
  }

  void answer(const Request& request, httplib::Response& response) const {
    Response ours = router_.answer(request);
    response.status = ours.status;
    if (ours.status == 405) response.set_header("Allow", router_.allowed_methods(request.path));
    response.set_content(std::move(ours.body),
                         ours.content_type.empty() ? std::string(kTextContentType) : ours.content_type);
  }

  bool process_and_close_socket(socket_t fd) override {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const auto send_timeout = std::chrono::duration_cast<std::chrono::microseconds>(limits_.read_timeout);
    timeval tv{static_cast<time_t>(send_timeout.count() / 1000000), static_cast<suseconds_t>(send_timeout.count() % 1000000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    bool ok = false;
    {
      Connection connection(fd, limits_, svr_sock_);
      current_connection = &connection;
      for (std::size_t served = 0; served < limits_.keep_alive_max_requests; ++served) {
        const auto wait = served == 0 ? limits_.read_timeout : limits_.keep_alive_timeout;
        if (!connection.wait_for_request(wait, served == 0 ? nullptr : pool_)) break;
        connection.begin_request();
        const bool last = served + 1 == limits_.keep_alive_max_requests || svr_sock_ == INVALID_SOCKET;
        bool client_closes = false;
        ok = process_request(connection, last, client_closes, nullptr);
        if (!connection.flush() || !ok || client_closes || last || connection.finished()) break;
      }
      current_connection = nullptr;
      connection.flush();
      if (connection.unread_input()) linger(fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return ok;
  }

  Router router_;
  ServerLimits limits_;
  WorkerPool* pool_ = nullptr;  // owned by cpp-httplib while it listens
};

SitesServer::SitesServer(Router router, ServerLimits limits)
    : http_(std::make_unique<Http>(std::move(router), limits)) {}

SitesServer::~SitesServer() { stop(); }

bool SitesServer::bind(const std::string& host, int port, std::string& error) {
  const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = "cannot listen on " + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
            std::to_string(port) + ": " + bind_failure(host, port);
    return false;
  }
  http_->raise_backlog();
  port_ = bound;
  return true;
}

bool SitesServer::serve() {
  serving_ = true;
  bool ok = true;
  if (!stop_requested_) ok = http_->listen_after_bind();
  serving_ = false;
  return ok;
}

void SitesServer::stop() {
  stop_requested_ = true;
  // cpp-httplib ignores a stop() before it listens; wait until it does or
  // until serve() has returned.
  while (serving_) {
    if (http_->is_running()) {
      http_->stop();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool SitesServer::running() const { return http_->is_running(); }

}  // namespace chaxun::sites
