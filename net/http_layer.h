// HTTP layer: one HTTP exchange over libcurl, performed to its end on the
// calling thread. Internal to chaxun_net; no curl type appears here.
//
// A Session holds what every request of a fetch shares (browser identity,
// proxy, timeouts, the cookie store whose cookies are sent); a Request the
// server, method, request target, header lines and body. perform() runs one
// easy handle to the end: it follows redirects, hands the final response's
// body to a BodySink as it arrives, and gives back how the exchange ended and
// the final response's header block.
//
// What goes on the wire. The request line is the method, the request target
// as given (see request_target in request_head.h) and "HTTP/1.1". Then, in
// this order: Host, User-Agent (the session's agent), Cookie (when the store
// holds cookies for the host), the caller's header lines in their order (as
// wire_header_lines selects them; a line "Name:" goes out with its empty
// value), and for a POST a Content-Length computed from the body. The layer
// adds no Accept, Expect, Content-Type, Accept-Encoding or cache header of its
// own; a content coding stays as the server sent it, chunks are undone.
// Through a proxy the request target is the absolute URL and curl adds
// "Proxy-Connection".
//
// Cookies. Every hop sends the cookies of the session's store for its host
// (any port); cookies set by a redirect response are sent on the following
// hops of the same exchange only. The layer never writes to the store:
// storing a response's cookies is the caller's decision.
//
// Timeouts. A connection that has not been made after connect_timeout fails
// the exchange. An exchange during which no byte (header or body) has arrived
// for stall_timeout is aborted, the body bytes received before it kept; the
// clock starts with the exchange, and the check runs at least about once a
// second, so the abort may come up to a second late. A slow but steady server
// is read whole, however long it takes. There is no limit on the total
// duration.
//
// Body size. The final response's body is handed to the sink up to
// max_body_size bytes; a longer (or endless) body is cut there: the first
// max_body_size bytes reach the sink and the exchange ends (kCutShort).
//
// Threads. perform may run on any number of threads at once; the session's
// cookie store is the only thing they share.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chaxun::http {

class CookieStore;

// A connection that has not been made after this long fails the exchange.
inline constexpr std::chrono::milliseconds kConnectTimeout{15000};
// An exchange that receives no byte for this long is aborted.
inline constexpr std::chrono::milliseconds kStallTimeout{30000};
// The most body bytes an exchange takes: far above any page this program
// asks for, low enough that an endless body cannot exhaust the memory.
inline constexpr std::int64_t kMaxBodySize = std::int64_t{64} << 20;
// Redirects followed per exchange; one more fails it.
inline constexpr long kMaxRedirects = 10;
// The port 0 of a URL stands for.
inline constexpr std::int32_t kDefaultPort = 80;
// curl's receive buffer: the most body bytes one BodySink::append gets.
inline constexpr long kReceiveBufferSize = 100 * 1024;

// Initialises libcurl once per process. Idempotent and safe to call from
// several threads at once (std::call_once; libcurl's global initialisation is
// thread-safe in the version we build on). perform and CookieStore call it.
void global_init();

struct SessionOptions {
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::milliseconds stall_timeout = kStallTimeout;
  std::int64_t max_body_size = kMaxBodySize;  // >= 0
};

struct Session {
  // The User-Agent of every request; must hold no control byte (is_agent).
  std::string_view agent;
  // "" for direct connections (the environment's proxy settings play no
  // part), otherwise "host" or "host:port" of an HTTP proxy (port 80 when
  // none), as proxy_address gives it.
  std::string_view proxy;
  SessionOptions options;
  // Whose cookies requests send; nullptr means process_cookie_store().
  const CookieStore* cookies = nullptr;
};

struct Request {
  std::string_view host;  // checked by perform (is_host_name)
  std::int32_t port = kDefaultPort;  // 1..65535
  std::string_view method = "GET";   // an HTTP token; "HEAD" reads no body
  std::string_view target = "/";     // already a request target
  std::string_view headers;          // caller lines, each ended by CR LF
  std::string_view body;             // sent only with "POST"
};

// Receives the body of the final response; a redirect's body never reaches it.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once, before the first body bytes, with the length the final
  // response announced (its Content-Length), -1 when it announced none. Only
  // a hint for making room: the body may be shorter or longer.
  virtual void begin(std::int64_t announced_length) = 0;
  // The next bytes of the body, at most kReceiveBufferSize at a time, never
  // empty. False aborts the exchange (kCutShort); what was accepted before
  // stays with the sink. Must not throw.
  virtual bool append(std::string_view bytes) = 0;
};

enum class Ending {
  kComplete,  // the final response arrived whole
  kCutShort,  // the final response's header block arrived, then the exchange
              // failed (reset, stall, the sink refused more)
  kFailed,    // no final response: no connection, time-out, malformed answer,
              // a redirect whose next hop failed, too many redirects, a
              // request head above curl's limit of 1 MiB
  kRejected,  // nothing sent: bad host, method or agent, bad port
};

struct Outcome {
  Ending ending = Ending::kRejected;
  // The raw header block of the final response: the status line and every
  // header line, each ended by CR LF (bare LF line ends become CR LF),
  // without the empty line that ends the block. nullopt when no complete
  // block of a final response arrived, including when the exchange ended
  // after an interim (1xx) answer or a redirect without reaching the
  // response that follows it.
  std::optional<std::string> header_block;
};

// Performs one exchange to its end (see the top of this file). An error
// status (404, 500) is a complete exchange like any other. No exception but
// std::bad_alloc (while the request is put together) leaves it; none crosses
// curl's callbacks.
Outcome perform(const Session& session, const Request& request, BodySink& body);

}  // namespace chaxun::http
