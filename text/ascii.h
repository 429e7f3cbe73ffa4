// Byte-level ASCII helpers that allocate nothing (the escape allocates its
// result only): digit tests, trimming of control bytes, letter-case-insensitive
// equality and prefix tests, and the two-hex-digit escape of bytes ("%D6",
// "=0A", "D6").
//
// Only the ASCII letters A-Z and a-z have a letter case, as everywhere in the
// toolkit; every other byte, 0x80 and above included, matches only itself.
// Header-only; all functions are pure and thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace chaxun {

// The upper-case hexadecimal digits, value order.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// `c` with A-Z lowered to a-z; every other byte unchanged.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `c` with a-z raised to A-Z; every other byte unchanged.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True for the ASCII digits 0-9 only (no locale, no full-width digits).
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// True when every byte of `s` is an ASCII digit 0-9; true for the empty view.
// ("0519") -> true; ("05 19"), ("\xA3\xB0") -> false.
constexpr bool all_ascii_digits(std::string_view s) {
  for (char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// `s` without the ASCII control bytes and blanks (0x00-0x20) at both ends;
// 0x7F and every byte above stay, so a GBK full-width blank is kept. A view
// into `s`. ("\t a b\r\n") -> "a b"; ("  "), ("") -> "".
constexpr std::string_view trim_ascii_controls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// True when `a` and `b` have the same length and their bytes are equal with
// ASCII letter case ignored. ("Content-Length", "content-length") -> true;
// ("a", "a ") -> false; two empty views are equal.
constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// True when `s` begins with `prefix`, ASCII letter case ignored. An empty
// prefix is a prefix of every text; a prefix longer than `s` is none.
// ("HTTP://x", "http://") -> true; ("http:/", "http://") -> false.
constexpr bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equals_ignoring_case(s.substr(0, prefix.size()), prefix);
}

// `in` with every byte that `keep` rejects written as `marker` followed by the
// two upper-case hex digits of the byte, high digit first; kept bytes are
// copied. A `marker` of '\0' writes the two digits alone. `Out` is a
// contiguous container of byte-sized units (std::string, std::vector<uint8_t>)
// and is sized exactly once. `keep` is called twice per byte with the byte as
// unsigned char and must give the same answer both times.
//   hex_escape<std::string>("a b", '%', is_alpha) -> "a%20b"
//   hex_escape<std::string>("\x01\xAB", '\0', keep_none) -> "01AB"
template <typename Out, typename Keep>
Out hex_escape(std::string_view in, char marker, Keep keep) {
  using Unit = typename Out::value_type;
  const std::size_t width = marker == '\0' ? 2 : 3;
  std::size_t size = 0;
  for (char c : in) size += keep(static_cast<unsigned char>(c)) ? 1 : width;
  Out out(size, Unit{0});
  Unit* o = out.data();
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    if (keep(b)) {
      *o++ = static_cast<Unit>(b);
      continue;
    }
    if (marker != '\0') *o++ = static_cast<Unit>(marker);
    *o++ = static_cast<Unit>(kHexDigits[b >> 4]);
    *o++ = static_cast<Unit>(kHexDigits[b & 0x0F]);
  }
  return out;
}

}  // namespace chaxun
