// Test support for the net tests: short timeouts and the names of the
// cookies in a store.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "net/cookie_store.h"
#include "net/http_layer.h"

namespace chaxun::net_test {

// Timeouts short enough for tests: a silent server is given up after a second.
inline constexpr http::SessionOptions kQuickOptions{std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)};

// The names (field 6 of each Netscape line) of the cookies in `lines`.
inline std::vector<std::string> cookie_names(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::size_t start = 0;
    for (int field = 0; field < 5; ++field) start = line.find('\t', start) + 1;
    names.push_back(line.substr(start, line.find('\t', start) - start));
  }
  return names;
}

}  // namespace chaxun::net_test
