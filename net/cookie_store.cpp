#include "net/cookie_store.h"

#include <curl/curl.h>

#include <mutex>

#include "net/curl_handles.h"
#include "net/http_layer.h"
#include "net/request_head.h"
#include "text/ascii.h"

namespace chaxun::http {

// One easy handle whose cookie engine is the store, used under a mutex: the
// handle never performs a transfer, it only reads and writes cookie lines.
struct CookieStore::Engine {
  mutable std::mutex mutex;
  EasyHandle easy;
};

CookieStore::CookieStore() : engine_(std::make_unique<Engine>()) {
  engine_->easy.reset(curl_easy_init());
  // The empty cookie file switches the engine on without reading a file.
  if (engine_->easy) curl_easy_setopt(engine_->easy.get(), CURLOPT_COOKIEFILE, "");
}

CookieStore::~CookieStore() = default;

bool CookieStore::set(std::string_view url, std::string_view name, std::string_view data) {
  // The host of "http://host[:port][/path]" (the scheme is optional).
  std::string_view host = url;
  if (starts_with_ignoring_case(host, "http://")) host.remove_prefix(7);
  host = host.substr(0, host.find_first_of(":/"));
  if (!is_host_name(host)) return false;

  std::string cookie = name.empty() ? std::string(data) : std::string(name) + "=" + std::string(data);
  const std::string_view pair = std::string_view(cookie).substr(0, cookie.find(';'));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos || pair.substr(0, equals).find_first_not_of(" \t") == std::string_view::npos) {
    return false;
  }
  // A line break would end the line early; a zero byte would cut it, domain
  // included, where curl reads it.
  if (cookie.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  // The domain attribute comes last so that it wins over one in the data.
  const std::string line = "Set-Cookie: " + cookie + "; domain=" + std::string(host);
  std::lock_guard lock(engine_->mutex);
  return engine_->easy && curl_easy_setopt(engine_->easy.get(), CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
}

std::vector<std::string> CookieStore::lines() const {
  std::vector<std::string> out;
  curl_slist* list = nullptr;
  {
    std::lock_guard lock(engine_->mutex);
    if (!engine_->easy || curl_easy_getinfo(engine_->easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
  }
  const HeaderList owner(list);
  for (const curl_slist* p = list; p; p = p->next) out.emplace_back(p->data);
  return out;
}

CookieStore& process_cookie_store() {
  global_init();
  static CookieStore* const store = new CookieStore;
  return *store;
}

}  // namespace chaxun::http
