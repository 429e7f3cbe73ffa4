// Internal to chaxun_net and its tests: the page fetch with its session spelled
// out. chaxun::fetch_page is this with SessionOptions{} and
// process_cookie_store().
#pragma once

#include <string_view>

#include "net/cookie_store.h"
#include "net/fetch.h"
#include "net/http_layer.h"
#include "text/text.h"

namespace chaxun::http {

// chaxun::fetch_page (net/fetch.h), its session opened with `options`; the
// request sends the cookies of `cookies`, and the response's cookies are
// stored there.
Bytes fetch_page(const SessionOptions& options, CookieStore& cookies, std::string_view url,
                 std::string_view method, std::string_view proxy, Text& headers, std::string_view body,
                 const EventPump& process_events = {});

}  // namespace chaxun::http
