// Conversions between code page 936 and UTF-8 for texts that must come through
// whole rather than stop at the first character the other side cannot hold:
// data files read in UTF-8 and shown on code-page-936 pages, and the reverse
// for JSON. Thread-safe (converters are kept per thread); never throws.
#pragma once

#include <string>
#include <string_view>

namespace chaxun {

// True when `text` is well-formed UTF-8 as far as lead and continuation bytes
// go: leads C2-DF, E0-EF and F0-F4, each followed by its continuation bytes
// (80-BF). Empty -> true. Used to tell a UTF-8 query from a GBK one.
bool is_utf8(std::string_view text);

// The GBK bytes of UTF-8 `utf8`. A character code page 936 cannot hold becomes
// one "?"; an invalid UTF-8 sequence becomes one "?" as well. Zero bytes are
// kept. Empty -> empty.
std::string utf8_to_gbk_lossy(std::string_view utf8);

// The UTF-8 bytes of GBK `gbk`. An invalid or truncated sequence becomes
// U+FFFD (EF BF BD). Zero bytes are kept. Empty -> empty.
std::string gbk_to_utf8_lossy(std::string_view gbk);

}  // namespace chaxun
