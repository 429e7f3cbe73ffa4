// Cookie store: the cookies that later requests send, kept by curl's cookie
// engine (path, expiry and replacement rules are curl's). Internal to
// chaxun_net; no curl type appears here.
//
// The process has one store, process_cookie_store(), shared by every fetch on
// every thread. A store only grows through set(): the HTTP layer seeds each
// request's own engine from it and never writes back, so the cookies a
// response sets are stored only when the fetch decides to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::http {

class CookieStore {
 public:
  // An empty store. Needs the HTTP library initialised (http::global_init).
  CookieStore();
  ~CookieStore();
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // Stores a cookie for the host of `url` ("http://host", optionally with a
  // port and a path, which are ignored; the scheme may be left out); later
  // requests to that host, on any port, send it. The cookie is name=data, or
  // data alone when name is empty; data may carry attributes after the value
  // ("v; path=/; expires=..."), which the store interprets. The cookie is
  // bound to the URL's host (and, like any cookie with a domain, its
  // subdomains) whatever domain attribute data names.
  // False, with nothing stored, when the URL has no valid host (see
  // is_host_name), when name or data holds CR, LF or a zero byte, or when the
  // cookie has no name: data alone without "=" before its first ";", or with
  // only blanks before that "=".
  // Nameless cookies ("Set-Cookie: flag") are refused because curl's engine,
  // which composes the Cookie line of every hop, has no place for them;
  // keeping them beside it would need a second engine.
  bool set(std::string_view url, std::string_view name, std::string_view data);

  // Every stored cookie as one Netscape cookie-file line (tab-separated:
  // domain, subdomains flag, path, secure flag, expiry, name, value), in the
  // form curl reads back; the layer seeds requests with them.
  std::vector<std::string> lines() const;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

// The process-wide store, created on first use and never destroyed:
// worker threads may still use it while the process exits.
CookieStore& process_cookie_store();

}  // namespace chaxun::http
