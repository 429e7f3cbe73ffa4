// Internal to chaxun_net and its tests: the page fetch with the options of its
// session spelled out. chaxun::fetch_page is this with SessionOptions{}.
#pragma once

#include <string_view>

#include "net/http_layer.h"
#include "text/text.h"

namespace chaxun::http {

// chaxun::fetch_page (net/fetch.h), its session opened with `options`.
Bytes fetch_page(const SessionOptions& options, std::string_view url, std::string_view method,
                 std::string_view proxy, Text& headers, std::string_view body);

}  // namespace chaxun::http
