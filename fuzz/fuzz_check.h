// What every fuzz target uses: a check that aborts with a message, so that
// libFuzzer records the input as a crash, and the rules every Text obeys.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (false)

namespace chaxun::fuzz {

// A Text never holds a zero byte.
inline bool is_text(std::string_view t) { return t.find('\0') == std::string_view::npos; }

// The input as a Text: its bytes up to the first zero byte.
inline std::string_view as_text(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace chaxun::fuzz
