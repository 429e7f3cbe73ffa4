#include "net/http_layer.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "net/cookie_store.h"
#include "net/curl_handles.h"
#include "net/request_head.h"
#include "text/ascii.h"

namespace chaxun::http {

namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one exchange share.
struct Exchange {
  CURL* easy = nullptr;
  BodySink* sink = nullptr;
  bool body_begun = false;
  // Body bytes handed to the sink, and the most it may get.
  std::int64_t body_taken = 0;
  std::int64_t max_body_size = 0;

  // Header blocks: the one being received, and the last complete one.
  std::string block;
  bool block_complete = false;
  bool block_has_location = false;  // a non-empty Location line in `block`
  std::string last_block;
  bool have_last_block = false;
  // The last complete block belongs to a response curl moves past: an interim
  // (1xx) answer or a redirect (3xx with a Location). Such a block stays the
  // last one only when the exchange failed after it.
  bool last_block_passed = false;

  // Stall watch: the time of the last byte, and whether a callback has seen
  // bytes since the progress callback last looked.
  Clock::time_point last_byte;
  bool bytes_seen = false;
  curl_off_t last_download_count = 0;
  Clock::duration stall_timeout{};
};

// No exception may leave a callback: a failure to grow a buffer aborts the
// transfer (a short count), keeping what arrived before.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  exchange->bytes_seen = true;
  if (!exchange->body_begun) {
    exchange->body_begun = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(exchange->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    exchange->sink->begin(length);
  }
  if (n == 0) return 0;
  // An over-long body: what fits goes to the sink, then the exchange ends
  // (a short count aborts it).
  const std::int64_t room = std::max<std::int64_t>(exchange->max_body_size - exchange->body_taken, 0);
  const std::size_t taken = static_cast<std::int64_t>(n) > room ? static_cast<std::size_t>(room) : n;
  if (taken > 0 && !exchange->sink->append(std::string_view(data, taken))) return 0;
  exchange->body_taken += static_cast<std::int64_t>(taken);
  return taken;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  exchange->bytes_seen = true;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  try {
    if (starts_with_ignoring_case(line, "HTTP/")) {
      // The status line of a new response (an interim one, a redirect or the
      // final one): a new block begins.
      exchange->block.clear();
      exchange->block_complete = false;
      exchange->block_has_location = false;
    } else if (exchange->block_complete) {
      return n;  // trailers after a body
    }
    if (line.empty()) {
      exchange->block_complete = true;
      exchange->last_block = exchange->block;
      exchange->have_last_block = true;
      // curl follows every 3xx answer with a non-empty Location.
      long status = 0;
      curl_easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &status);
      exchange->last_block_passed = status / 100 == 1 || (status / 100 == 3 && exchange->block_has_location);
      return n;
    }
    if (starts_with_ignoring_case(line, "location:") &&
        line.substr(9).find_first_not_of(" \t") != std::string_view::npos) {
      exchange->block_has_location = true;
    }
    exchange->block.append(line).append("\r\n");
  } catch (...) {
    return 0;
  }
  return n;
}

// Aborts the exchange once no byte has arrived for the stall time. curl calls
// it often while data flows and about once a second while it does not.
int on_progress(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t /*ultotal*/, curl_off_t /*ulnow*/) {
  auto* exchange = static_cast<Exchange*>(user);
  const Clock::time_point now = Clock::now();
  if (exchange->bytes_seen || dlnow != exchange->last_download_count) {
    exchange->bytes_seen = false;
    exchange->last_download_count = dlnow;
    exchange->last_byte = now;
    return 0;
  }
  return now - exchange->last_byte >= exchange->stall_timeout ? 1 : 0;
}

// The caller's lines as curl's list. curl would drop "Name:" (it means "do
// not send Name"), so such a line is given as "Name;", which curl sends as
// "Name:". The markers at the end keep curl's own Accept, Expect and
// Content-Type lines off the wire.
HeaderList header_list(std::string_view headers) {
  curl_slist* list = nullptr;
  auto append = [&list](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  };
  for (std::string_view line : wire_header_lines(headers)) {
    const std::size_t colon = line.find(':');
    if (line.substr(colon + 1).find_first_not_of(" \t") == std::string_view::npos) {
      append(std::string(line.substr(0, colon)) + ";");
    } else {
      append(std::string(line));
    }
  }
  for (const char* marker : {"Accept:", "Expect:", "Content-Type:"}) append(marker);
  return HeaderList(list);
}

long whole_milliseconds(std::chrono::milliseconds d) { return d.count() < 1 ? 1L : static_cast<long>(d.count()); }

}  // namespace

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Outcome perform(const Session& session, const Request& request, BodySink& body) {
  global_init();
  Outcome outcome;
  if (!is_agent(session.agent) || !is_host_name(request.host) || !is_token(request.method) || request.port < 1 ||
      request.port > 65535) {
    return outcome;
  }
  EasyHandle handle(curl_easy_init());
  if (!handle) {
    outcome.ending = Ending::kFailed;
    return outcome;
  }
  CURL* easy = handle.get();

  std::string url = "http://";
  url += request.host;
  if (request.port != kDefaultPort) url.append(":").append(std::to_string(request.port));
  url += request.target;
  const std::string agent(session.agent);
  const std::string proxy = session.proxy.empty() ? std::string() : "http://" + std::string(session.proxy);
  const std::string method(request.method);
  const HeaderList lines = header_list(request.headers);

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, whole_milliseconds(session.options.connect_timeout));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  // An explicit proxy (or none) and an empty exception list: the environment's
  // proxy variables play no part.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYPORT, 80L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");

  // The exchange's own cookie engine, seeded from the store: it sends the
  // stored cookies on every hop, and the cookies the responses set stay in it
  // and are dropped with the handle.
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  const CookieStore& store = session.cookies ? *session.cookies : process_cookie_store();
  for (const std::string& cookie : store.lines()) curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookie.c_str());

  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // Never a null pointer: curl would read the body from stdin instead.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  }

  Exchange exchange;
  exchange.easy = easy;
  exchange.sink = &body;
  exchange.stall_timeout = session.options.stall_timeout;
  exchange.max_body_size = session.options.max_body_size;
  exchange.last_byte = Clock::now();
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = curl_easy_perform(easy);

  if (exchange.have_last_block && !exchange.last_block_passed) outcome.header_block = std::move(exchange.last_block);
  if (result == CURLE_OK) {
    outcome.ending = Ending::kComplete;
  } else {
    outcome.ending = outcome.header_block ? Ending::kCutShort : Ending::kFailed;
  }
  return outcome;
}

}  // namespace chaxun::http
