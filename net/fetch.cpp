// The page fetch, step by step over the HTTP layer:
//   session (browser identity, proxy) -> connection (host, port) -> request
//   (method, path) -> default header lines -> send -> body in pieces of at
//   most 512 bytes, events handled before each and once more for the closing
//   empty read -> header capture of 1024 bytes -> store the cookies of the
//   capture.
// A session or connection that cannot be made, or a method other than "",
// "GET" and "POST", ends the fetch with the fallback body.
#include "net/fetch.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "net/cookie_store.h"
#include "net/fetch_internal.h"
#include "net/http_layer.h"
#include "net/request_head.h"
#include "net/url.h"

namespace chaxun {

namespace {

constexpr std::string_view kCookieHeader = "Set-Cookie: ";
constexpr std::size_t kReadPieceSize = 512;
constexpr std::size_t kHeaderCaptureSize = 1024;
// The most room made in advance for an announced body (a hint a server may
// exaggerate): no more than the layer lets through.
constexpr std::int64_t kMaxReservedBody = http::kMaxBodySize;
// Unused room above this is given back when the body came out shorter than
// announced.
constexpr std::size_t kMaxSpareRoom = 64 * 1024;

Bytes fallback_body() { return Bytes(kFallbackBodySize, 0); }

// Gathers the body in pieces of at most 512 bytes, handling the waiting
// events before each piece, as a reader of 512-byte buffers would.
class PieceReader final : public http::BodySink {
 public:
  PieceReader(Bytes& body, const EventPump& process_events) : body_(body), process_events_(process_events) {}

  void begin(std::int64_t announced_length) override {
    if (announced_length <= 0) return;
    try {
      body_.reserve(static_cast<std::size_t>(std::min(announced_length, kMaxReservedBody)));
    } catch (...) {
      // No room in advance: the body grows as it arrives.
    }
  }

  bool append(std::string_view bytes) override {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    try {
      for (std::size_t at = 0; at < bytes.size(); at += kReadPieceSize) {
        const std::size_t n = std::min(kReadPieceSize, bytes.size() - at);
        if (process_events_) process_events_();
        body_.insert(body_.end(), data + at, data + at + n);
      }
    } catch (...) {
      return false;  // out of memory: the fetch keeps what it holds
    }
    return true;
  }

 private:
  Bytes& body_;
  const EventPump& process_events_;
};

// Stores the cookie of every "Set-Cookie: " line of the header capture for
// "http://" + host, handling the waiting events after every line.
void store_cookies(std::string_view capture, std::string_view host, http::CookieStore& store,
                   const EventPump& process_events) {
  if (find_text(capture, kCookieHeader, 1, true) == kNotFound) return;
  const Text cookie_url = "http://" + Text(host);
  LineReader reader;
  reader.write(capture);
  reader.rewind();
  while (!reader.at_end()) {
    const Text line = reader.read_line();
    if (find_text(line, kCookieHeader, 1, true) != kNotFound) {
      // The first 12 bytes go, wherever in the line the name was found.
      const Text rest = replace_range(line, 1, text_length(kCookieHeader));
      const int equals = find_text(rest, "=", 1, true);
      const Text name = text_left(rest, equals - 1);
      const Text data = text_right(rest, text_length(rest) - equals);
      store.set(cookie_url, name, data);
    }
    if (process_events) process_events();
  }
  reader.close();
}

}  // namespace

namespace http {

Bytes fetch_page(const SessionOptions& options, CookieStore& cookies, std::string_view url,
                 std::string_view method, std::string_view proxy, Text& headers, std::string_view body,
                 const EventPump& process_events) {
  net_global_init();
  const Text host = url_host(url);
  const Text path = url_path(url);

  // Session: the proxy text must name a host (and port), or be blank.
  const std::optional<std::string> proxy_host = proxy_address(remove_spaces(proxy).empty() ? "" : proxy);
  if (!proxy_host) return fallback_body();
  // Connection: port 0 stands for 80; ports outside 0..65535 do not exist.
  const std::int32_t port = url_port(url);
  if (port < 0 || port > 65535) return fallback_body();

  append_default_lines(headers, url);
  Request request;
  request.host = host;
  request.port = port == 0 ? kDefaultPort : port;
  const std::string target = request_target(path);
  request.target = target;
  if (method.empty() || method == "GET") {
    request.method = "GET";
  } else if (method == "POST") {
    append_form_lines(headers, body.size());
    request.method = "POST";
    request.body = body;
  } else {
    return fallback_body();
  }
  request.headers = headers;

  const Session session{kBrowserIdentity, *proxy_host, options, &cookies};
  Bytes result;
  PieceReader reader(result, process_events);
  Outcome outcome = perform(session, request, reader);
  // The read that finds the body ended (or the exchange failed).
  if (process_events) process_events();
  if (result.capacity() - result.size() > std::max(result.size(), kMaxSpareRoom)) result.shrink_to_fit();

  // The final response's header block, when it fits the capture with a
  // terminating zero; otherwise the capture stays blank.
  Text capture = blank_text(static_cast<int>(kHeaderCaptureSize));
  if (outcome.header_block && outcome.header_block->size() + 1 <= kHeaderCaptureSize) {
    capture = std::move(*outcome.header_block);
  }
  store_cookies(capture, host, cookies, process_events);
  return result;
}

}  // namespace http

void net_global_init() {
  http::global_init();
  http::process_cookie_store();
}

Bytes fetch_page(std::string_view url, std::string_view method, std::string_view proxy, Text& headers,
                 std::string_view body, const EventPump& process_events) {
  return http::fetch_page(http::SessionOptions{}, http::process_cookie_store(), url, method, proxy, headers, body,
                          process_events);
}

Text fetch_page_text(std::string_view url, const EventPump& process_events) {
  Text headers;
  return bytes_to_text(fetch_page(url, "", "", headers, "", process_events));
}

}  // namespace chaxun
