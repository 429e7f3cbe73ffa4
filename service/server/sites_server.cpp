#include "service/server/sites_server.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "service/common/responses.h"

namespace chaxun::sites {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;
using std::chrono::milliseconds;

// After an answer that closes the connection, how long and how much of what
// the client still sends is read and dropped, so that the answer is not lost
// to a reset.
constexpr milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;
// Descriptors kept free of connections (data files, the listening socket,
// the resolver's sockets).
constexpr rlim_t kDescriptorReserve = 64;
// How long accepting pauses when the system refuses a new descriptor.
constexpr milliseconds kAcceptPause{50};

const char* reason_of(int status) {
  switch (status) {
    case 400: return "400 Bad Request";
    case 408: return "408 Request Timeout";
    case 411: return "411 Length Required";
    case 413: return "413 Payload Too Large";
    case 414: return "414 URI Too Long";
    case 500: return "500 Internal Server Error";
    case 503: return "503 Service Unavailable";
    default: return "400 Bad Request";
  }
}

// The bytes of a whole answer that closes the connection, for refusing a
// connection before any session exists.
std::string closing_answer_bytes(int status) {
  const Response response = error_response(status, reason_of(status));
  return std::string("HTTP/1.1 ") + reason_of(status) + "\r\nContent-Type: " + response.content_type +
         "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
         response.body;
}

// The text of an address; IPv4 addresses mapped into IPv6 are given as IPv4.
std::string address_text(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

std::size_t connection_cap(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const rlim_t room = limit.rlim_cur > 2 * kDescriptorReserve ? limit.rlim_cur - kDescriptorReserve : limit.rlim_cur / 2;
  return std::min<std::size_t>(wanted, static_cast<std::size_t>(room));
}

// The bytes of a parsed request line with its CR LF (Beast takes single
// blanks between its parts).
std::size_t request_line_length(const http::request<http::string_body>& request) {
  return request.method_string().size() + 1 + request.target().size() + 1 + 8 + 2;  // "HTTP/1.1" CR LF
}

bool is_parse_error(const error_code& ec) { return ec.category() == http::make_error_code(http::error::bad_target).category(); }

}  // namespace

class SitesServer::Engine {
 public:
  Engine(SitesServer& owner, const ServerLimits& limits)
      : owner_(owner),
        limits_(limits),
        max_open_(connection_cap(limits.max_connections)),
        busy_answer_(closing_answer_bytes(503)),
        contexts_(make_contexts(std::max<std::size_t>(limits.threads, 1))),
        guards_(make_guards(contexts_)),
        io_(*contexts_.front()),
        acceptor_(io_),
        signals_(io_),
        idle_timer_(io_),
        accept_pause_(io_),
        blocking_(std::max<std::size_t>(limits.blocking_threads, 1)),
        reloads_(asio::make_strand(blocking_)) {
    note_request();
  }

  tcp::acceptor& acceptor() { return acceptor_; }
  const ServerLimits& limits() const { return limits_; }
  std::shared_ptr<const Router> router() const { return owner_.router(); }
  // Changes after each router swapped in (read before router()).
  std::uint64_t router_generation() const { return router_generation_.load(std::memory_order_acquire); }
  void note_request() { last_request_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  void connection_closed() { open_.fetch_sub(1, std::memory_order_relaxed); }
  asio::thread_pool& blocking() { return blocking_; }

  void add_signal(int number, std::function<void()> handler) { signal_handlers_[number] = std::move(handler); }

  // Runs the I/O threads, one io_context each, until stop(); the calling
  // thread is the first (which also accepts and takes the signals).
  void run() {
    error_code ignored;
    for (const auto& entry : signal_handlers_) signals_.add(entry.first, ignored);
    if (!signal_handlers_.empty()) wait_for_signal();
    if (limits_.idle_exit.count() > 0) watch_idle();
    accept();
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < contexts_.size(); ++i) {
      others.emplace_back([this, i] { run_io(*contexts_[i]); });
    }
    run_io(io_);
    for (auto& thread : others) thread.join();
    blocking_.stop();
    blocking_.join();
  }

  void stop() {
    for (const auto& context : contexts_) context->stop();
  }

  void reload(std::function<std::shared_ptr<const Router>()> load) {
    asio::post(reloads_, [this, load = std::move(load)] {
      try {
        if (auto router = load()) {
          {
            std::lock_guard lock(owner_.router_mutex_);
            std::swap(owner_.router_, router);
          }
          router_generation_.fetch_add(1, std::memory_order_release);
          router.reset();  // the old one, unless a connection still holds it
        }
        // The data set replaced (or the one that failed to load) is freed by
        // now unless a connection still holds it; give its memory back to
        // the system rather than keep it for the next load.
        ::malloc_trim(0);
      } catch (...) {
        // A load that throws keeps the router in use, as one that fails.
      }
    });
  }

 private:
  static std::vector<std::unique_ptr<asio::io_context>> make_contexts(std::size_t count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (std::size_t i = 0; i < count; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }
  using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
  static std::vector<WorkGuard> make_guards(const std::vector<std::unique_ptr<asio::io_context>>& contexts) {
    std::vector<WorkGuard> guards;
    for (const auto& context : contexts) guards.push_back(asio::make_work_guard(*context));
    return guards;
  }

  static void run_io(asio::io_context& context) {
    for (;;) {
      try {
        context.run();
        return;
      } catch (...) {
        // A handler let an exception out (allocation failure): the connection
        // it served is dropped, the others go on.
      }
    }
  }

  void accept() {
    // Connections go to the I/O threads in turn; each is served by one
    // thread only, so its handlers never run at once.
    asio::io_context& next = *contexts_[accepted_++ % contexts_.size()];
    acceptor_.async_accept(next, [this](error_code ec, tcp::socket socket) {
      if (!acceptor_.is_open() || ec == asio::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors or memory: pause instead of spinning.
        accept_pause_.expires_after(kAcceptPause);
        accept_pause_.async_wait([this](error_code wait_ec) {
          if (!wait_ec) accept();
        });
        return;
      }
      if (open_.load(std::memory_order_relaxed) >= max_open_) {
        refuse(socket);
      } else {
        open_.fetch_add(1, std::memory_order_relaxed);
        start_session(std::move(socket));
      }
      accept();
    });
  }

  // Answers 503 without waiting and closes: the cap of open connections is
  // reached.
  void refuse(tcp::socket& socket) {
    error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(busy_answer_), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  class Session;
  void start_session(tcp::socket socket);

  void wait_for_signal() {
    signals_.async_wait([this](error_code ec, int number) {
      if (ec) return;
      const auto handler = signal_handlers_.find(number);
      if (handler != signal_handlers_.end()) {
        try {
          handler->second();
        } catch (...) {
          // The handler's failure is its own; the server goes on.
        }
      }
      wait_for_signal();
    });
  }

  void watch_idle() {
    const Clock::time_point last{Clock::duration(last_request_.load(std::memory_order_relaxed))};
    idle_timer_.expires_at(last + limits_.idle_exit);
    idle_timer_.async_wait([this](error_code ec) {
      if (ec) return;
      const Clock::time_point latest{Clock::duration(last_request_.load(std::memory_order_relaxed))};
      if (Clock::now() - latest >= limits_.idle_exit) {
        stop();
      } else {
        watch_idle();
      }
    });
  }

  SitesServer& owner_;
  ServerLimits limits_;
  std::size_t max_open_;
  std::atomic<std::size_t> open_{0};
  std::atomic<Clock::rep> last_request_{0};
  std::atomic<std::uint64_t> router_generation_{0};
  std::size_t accepted_ = 0;
  const std::string busy_answer_;
  std::map<int, std::function<void()>> signal_handlers_;
  // Declared after what the sessions use (destroying a context destroys
  // the sessions still waiting on it) and before the objects that run on
  // the first.
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<WorkGuard> guards_;
  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer idle_timer_;
  asio::steady_timer accept_pause_;
  // Destroyed first: its pending work holds sessions.
  asio::thread_pool blocking_;
  asio::strand<asio::thread_pool::executor_type> reloads_;
};

// One client connection: reads requests with Beast's parser, answers them
// through the router, one at a time, and owns the connection's timer. Every
// handler runs on the connection's one I/O thread.
class SitesServer::Engine::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Engine& engine, const ServerLimits& limits)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), engine_(engine), limits_(limits),
        buffer_(limits.max_head + limits.max_body + 4096) {
    error_code ec;
    const auto remote = socket_.remote_endpoint(ec);
    if (!ec) remote_address_ = address_text(remote.address());
    socket_.set_option(tcp::no_delay(true), ec);
  }
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start() { expect_head(); }

 private:
  // Sets the deadline: `after` from now the pending read or write is
  // cancelled and the connection given up. The timer is moved only when the
  // deadline comes sooner than it fires; otherwise it fires, finds the
  // deadline later and waits again, so that a request costs no timer work.
  void arm(milliseconds after) {
    timed_out_ = false;
    deadline_ = Clock::now() + after;
    if (timer_waiting_ && timer_.expiry() <= deadline_) return;
    wait_for_deadline();
  }

  // No deadline while an answer is computed.
  void disarm() { deadline_ = Clock::time_point::max(); }

  void wait_for_deadline() {
    timer_waiting_ = true;
    timer_.expires_at(deadline_);  // a wait pending ends with operation_aborted
    timer_.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->on_timer();
    });
  }

  void on_timer() {
    timer_waiting_ = false;
    if (deadline_ > Clock::now()) return wait_for_deadline();
    timed_out_ = true;
    error_code ignored;
    socket_.cancel(ignored);
  }

  void expect_head() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.max_head));
    parser_->body_limit(limits_.max_body);
    arm(limits_.head_timeout);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, std::size_t bytes) { self->on_head(ec, bytes); });
  }

  // `head_bytes`: what the parser took, the request line and header lines.
  void on_head(error_code ec, std::size_t head_bytes) {
    if (timed_out_) return time_out();
    if (ec) return fail(ec);
    if (const int status = refusal_of(parser_->get(), head_bytes)) return refuse(status);
    if (parser_->is_done()) return answer();
    arm(limits_.request_timeout);
    // A client that waits for leave to send its body (curl does above 1 KiB)
    // is told to go on; the body's size was checked with the head.
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                               [self = shared_from_this()](error_code write_ec, std::size_t) {
                                 if (write_ec || self->timed_out_) return self->close();
                                 self->read_body();
                               });
    }
    read_body();
  }

  void read_body() {
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](error_code read_ec, std::size_t) { self->on_body(read_ec); });
  }

  void on_body(error_code ec) {
    if (timed_out_) return time_out();
    if (ec) return fail(ec);
    answer();
  }

  // The status a parsed head is refused with, 0 when it may be answered:
  // the rules Beast's parser leaves to the server.
  int refusal_of(const http::request<http::string_body>& request, std::size_t head_bytes) const {
    if (request_line_length(request) > ServerLimits::kMaxRequestLine) return 414;
    // Beast bounds the request line and the header lines each by its limit;
    // the limit is for both together.
    if (head_bytes > limits_.max_head) return 400;
    if (request.method() == http::verb::unknown) return 400;
    if (request.version() != 10 && request.version() != 11) return 400;
    if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > limits_.max_header_lines) return 400;
    if (request.version() == 11 && request.count(http::field::host) != 1) return 400;
    // One Content-Length of plain digits (Beast takes a list of equal values).
    const std::size_t lengths = request.count(http::field::content_length);
    if (lengths > 1 || (lengths == 1 && request[http::field::content_length].find(',') != beast::string_view::npos)) {
      return 400;
    }
    // Chunked is the only transfer coding, given once and alone.
    const std::size_t codings = request.count(http::field::transfer_encoding);
    if (codings > 1 || (codings == 1 && !beast::iequals(request[http::field::transfer_encoding], "chunked"))) {
      return 400;
    }
    if (request.method() == http::verb::post && lengths == 0 && codings == 0) return 411;
    return 0;
  }

  void fail(error_code ec) {
    if (ec == http::error::end_of_stream) return close();  // the client closed between requests
    if (ec == http::error::header_limit) return refuse(request_line_too_long() ? 414 : 400);
    if (ec == http::error::body_limit) return refuse(413);
    if (is_parse_error(ec)) return refuse(400);
    close();  // the connection failed
  }

  // True when what broke the head's limit is its first line: the parser
  // took the request line (it reads it before the header lines) and it was
  // too long, or it is still reading it and the bytes buffered hold no line
  // end within the request line's limit.
  bool request_line_too_long() const {
    const auto& request = parser_->get();
    if (!request.target().empty()) return request_line_length(request) > ServerLimits::kMaxRequestLine;
    const auto data = buffer_.data();
    const std::string_view head(static_cast<const char*>(data.data()), data.size());
    return head.size() >= ServerLimits::kMaxRequestLine &&
           head.substr(0, ServerLimits::kMaxRequestLine).find('\n') == std::string_view::npos;
  }

  // The head or body did not arrive in time: a request begun gets 408, a
  // connection that sent nothing is closed.
  void time_out() {
    if (buffer_.size() > 0 || (parser_ && parser_->got_some())) return refuse(408);
    close();
  }

  void answer() {
    engine_.note_request();
    auto& parsed = parser_->get();
    Request request;
    request.method = std::string(parsed.method_string());
    const beast::string_view target = parsed.target();
    const std::size_t query = target.find('?');
    request.path = std::string(target.substr(0, query));
    if (query != beast::string_view::npos) request.raw_query = std::string(target.substr(query + 1));
    request.remote_address = remote_address_;
    const bool has_body = !parsed.body().empty();
    request.body = std::move(parsed.body());
    const bool head = parsed.method() == http::verb::head;
    const unsigned version = parsed.version();
    // A body the route does not take is read and dropped; the connection
    // then ends, as the client may not expect it to be ignored.
    const bool close = !parsed.keep_alive() || ++served_ >= limits_.keep_alive_max_requests ||
                       (has_body && parsed.method() != http::verb::post);
    parser_.reset();
    disarm();

    // The router swapped in last; kept from one request to the next while
    // none is swapped in.
    const std::uint64_t generation = engine_.router_generation();
    if (!router_ || generation != router_generation_) {
      router_ = engine_.router();
      router_generation_ = generation;
    }
    std::shared_ptr<const Router> router = router_;
    if (!router->may_block(request)) {
      Response response = router->answer(request);
      std::string allow = response.status == 405 ? router->allowed_methods(request.path) : std::string();
      return write(std::move(response), std::move(allow), version, head, close);
    }
    // The answer may wait (a DNS look-up): computed on a blocking thread,
    // written back on this connection's I/O thread.
    asio::post(engine_.blocking(), [self = shared_from_this(), router = std::move(router),
                                    request = std::move(request), version, head, close]() mutable {
      Response response;
      std::string allow;
      try {
        response = router->answer(request);
        if (response.status == 405) allow = router->allowed_methods(request.path);
      } catch (...) {
        response = error_response(500, reason_of(500));
      }
      Session& session = *self;
      asio::post(session.socket_.get_executor(), [self = std::move(self), response = std::move(response),
                                                   allow = std::move(allow), version, head, close]() mutable {
        self->write(std::move(response), std::move(allow), version, head, close);
      });
    });
  }

  // Writes the server's own error answer, then closes.
  void refuse(int status) {
    Response response = error_response(status, reason_of(status));
    write(std::move(response), {}, 11, false, true);
  }

  void write(Response response, std::string allow, unsigned version, bool head, bool close) {
    answer_.emplace();
    auto& out = *answer_;
    out.version(version);
    out.result(static_cast<unsigned>(response.status));
    out.set(http::field::content_type,
            response.content_type.empty() ? std::string(kTextContentType) : std::move(response.content_type));
    if (!allow.empty()) out.set(http::field::allow, allow);
    out.body() = std::move(response.body);
    out.keep_alive(!close);
    out.prepare_payload();
    if (head) {
      // HEAD: the head of the GET answer, its Content-Length included.
      const std::size_t length = out.body().size();
      out.body().clear();
      out.content_length(length);
    }
    arm(limits_.write_timeout);
    http::async_write(socket_, out, [self = shared_from_this(), close](error_code ec, std::size_t) {
      self->answer_.reset();
      if (ec || self->timed_out_) return self->close();
      if (close) return self->linger();
      self->expect_head();
    });
  }

  // Stops sending and reads what the client still sends for a bounded time,
  // then closes.
  void linger() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    sink_ = std::make_unique<char[]>(kSinkSize);
    arm(kLingerTime);
    drain();
  }

  void drain() {
    socket_.async_read_some(asio::buffer(sink_.get(), kSinkSize), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->timed_out_ || self->drained_ >= kLingerBytes) return self->close();
      self->drain();
    });
  }

  void close() {
    error_code ignored;
    timer_.cancel();
    router_.reset();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timer_waiting_ = false;
  Engine& engine_;
  const ServerLimits& limits_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> answer_;
  std::string remote_address_;
  std::shared_ptr<const Router> router_;
  std::uint64_t router_generation_ = 0;
  std::size_t served_ = 0;
  bool timed_out_ = false;
  // Where linger() drops what the client still sends; only lingering
  // connections have one.
  static constexpr std::size_t kSinkSize = 4096;
  std::unique_ptr<char[]> sink_;
  std::size_t drained_ = 0;
};

SitesServer::Engine::Session::~Session() { engine_.connection_closed(); }

void SitesServer::Engine::start_session(tcp::socket socket) {
  std::make_shared<Session>(std::move(socket), *this, limits_)->start();
}

SitesServer::SitesServer(std::shared_ptr<const Router> router, ServerLimits limits)
    : router_(std::move(router)), limits_(limits), engine_(std::make_unique<Engine>(*this, limits_)) {}

SitesServer::SitesServer(Router router, ServerLimits limits)
    : SitesServer(std::make_shared<const Router>(std::move(router)), limits) {}

SitesServer::~SitesServer() {
  stop();
  std::lock_guard lock(engine_mutex_);
  engine_.reset();
}

namespace {

std::string bind_failure(const error_code& ec) {
  if (ec == asio::error::address_in_use) return "the port is already in use";
  if (ec == asio::error::access_denied) return "permission denied (ports below 1024 need privileges)";
  if (ec == boost::system::errc::address_not_available) return "the address is not one of this machine's";
  return ec.message();
}

}  // namespace

bool SitesServer::bind(const std::string& host, int port, std::string& error) {
  const std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  std::lock_guard lock(engine_mutex_);
  if (!engine_) {
    error = "cannot listen on " + where + ": the server has stopped";
    return false;
  }
  tcp::acceptor& acceptor = engine_->acceptor();
  error_code ec;
  asio::io_context resolving;
  tcp::resolver resolver(resolving);
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec || endpoints.empty()) {
    error = "cannot listen on " + where + ": " + (ec ? ec.message() : std::string("no address"));
    return false;
  }
  for (const auto& entry : endpoints) {
    error_code attempt;
    acceptor.open(entry.endpoint().protocol(), attempt);
    if (!attempt) acceptor.set_option(tcp::acceptor::reuse_address(true), attempt);
    if (!attempt) acceptor.bind(entry.endpoint(), attempt);
    if (!attempt) acceptor.listen(engine_->limits().backlog, attempt);
    if (!attempt) {
      const auto local = acceptor.local_endpoint(attempt);
      address_ = address_text(local.address());
      port_ = local.port();
      return true;
    }
    ec = attempt;
    error_code ignored;
    acceptor.close(ignored);
  }
  error = "cannot listen on " + where + ": " + bind_failure(ec);
  return false;
}

bool SitesServer::adopt(int fd, std::string& error) {
  std::lock_guard lock(engine_mutex_);
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  int listening = 0;
  socklen_t flag_length = sizeof listening;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      (local.ss_family != AF_INET && local.ss_family != AF_INET6) ||
      ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flag_length) != 0 || listening == 0 || !engine_) {
    ::close(fd);
    error = "the socket passed (descriptor " + std::to_string(fd) + ") is not a listening TCP socket";
    return false;
  }
  tcp::acceptor& acceptor = engine_->acceptor();
  error_code ec;
  acceptor.assign(local.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd, ec);
  if (!ec) {
    const auto endpoint = acceptor.local_endpoint(ec);
    if (!ec) {
      address_ = address_text(endpoint.address());
      port_ = endpoint.port();
      return true;
    }
  } else {
    ::close(fd);
  }
  error = "cannot serve the socket passed: " + ec.message();
  return false;
}

std::shared_ptr<const Router> SitesServer::router() const {
  std::lock_guard lock(router_mutex_);
  return router_;
}

void SitesServer::on_signal(int signal_number, std::function<void()> handler) {
  std::lock_guard lock(engine_mutex_);
  if (engine_) engine_->add_signal(signal_number, std::move(handler));
}

bool SitesServer::serve() {
  Engine* engine = nullptr;
  {
    std::lock_guard lock(engine_mutex_);
    engine = engine_.get();
  }
  if (engine == nullptr || !engine->acceptor().is_open()) return false;
  running_ = true;
  engine->run();
  running_ = false;
  // Closes every connection still open.
  std::lock_guard lock(engine_mutex_);
  engine_.reset();
  return true;
}

void SitesServer::stop() {
  std::lock_guard lock(engine_mutex_);
  if (engine_) engine_->stop();
}

void SitesServer::reload(std::function<std::shared_ptr<const Router>()> load) {
  std::lock_guard lock(engine_mutex_);
  if (engine_) engine_->reload(std::move(load));
}

}  // namespace chaxun::sites
