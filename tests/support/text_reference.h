// Reference versions of the text searches, replace_all, split_text and
// trim_both that walk one character at a time exactly as the operations are
// defined. The fast operations jump to candidates; tests and fuzz targets
// compare them with these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace chaxun {

namespace ref {

// Compares sub with t at byte offset at; the caller must keep at + sub.size() within t. Folding
// lowers ASCII A-Z on both sides only, so bytes of 0x80 and up are compared as they are.
inline bool matches(std::string_view t, std::size_t at, std::string_view sub, bool fold) {
  for (std::size_t i = 0; i < sub.size(); ++i) {
    char a = t[at + i];
    char b = sub[i];
    if (fold) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    }
    if (a != b) return false;
  }
  return true;
}

// A byte of 0x80 or more opens a two-byte character; the walks then step over the byte after it,
// so that byte is never a match position.
inline bool lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Visits the cursor positions of the character walk over t[0, end) from `from`
// at which at least m bytes are left; stops when visit returns true.
template <typename Visit>
void walk(std::string_view t, std::size_t from, std::size_t end, std::size_t m, Visit visit) {
  std::size_t c = from;
  // end >= c is tested first because a step of two can pass end, and end - c would then wrap
  // around as an unsigned value.
  while (end >= c && end - c >= m) {
    if (visit(c)) return;
    if (lead(t[c])) {
      // A lead byte as the last byte of t is an incomplete character: it was still visited above,
      // and the walk stops after it.
      if (c + 1 == t.size()) return;
      c += 2;
    } else {
      c += 1;
    }
  }
}

inline int find(std::string_view t, std::string_view sub, int start, bool fold) {
  // Positions are 1-based, so start 3 gives byte offset 2 and anything below 1, INT_MIN included,
  // gives 0. The long long keeps start - 1 from overflowing.
  const long long s = std::max<long long>(static_cast<long long>(start) - 1, 0);
  if (s >= static_cast<long long>(t.size())) return -1;
  // Once something is left to search, an empty sub is reported at position 1, not at start.
  if (sub.empty()) return 1;
  int found = -1;
  walk(t, static_cast<std::size_t>(s), t.size(), sub.size(), [&](std::size_t c) {
    if (!matches(t, c, sub, fold)) return false;
    found = static_cast<int>(c) + 1;
    return true;
  });
  return found;
}

inline int find_reverse(std::string_view t, std::string_view sub, std::optional<int> start, bool fold) {
  long long end = static_cast<long long>(t.size());
  // An occurrence must end before position start, so only t[0, start - 1) is searched. For
  // example, "a/b/c" with start 4 leaves "a/b", whose last "/" is at 2.
  if (start) end = std::clamp<long long>(static_cast<long long>(*start) - 1, 0, end);
  if (end <= 0) return -1;
  if (sub.empty()) return 1;
  int found = -1;
  walk(t, 0, static_cast<std::size_t>(end), sub.size(), [&](std::size_t c) {
    // The visit never stops the walk, so each match overwrites found and the last aligned one
    // wins, overlapping ones included.
    if (matches(t, c, sub, fold)) found = static_cast<int>(c) + 1;
    return false;
  });
  return found;
}

inline Text replace(std::string_view t, std::string_view old, std::string_view repl, int start, int count, bool cs) {
  const long long s = std::max<long long>(static_cast<long long>(start) - 1, 0);
  // Each of these cases returns t unchanged. A negative count never equals made, so replacing then
  // goes on without limit.
  if (t.empty() || old.empty() || s >= static_cast<long long>(t.size()) || count == 0) return Text(t);
  Text out(t.substr(0, static_cast<std::size_t>(s)));
  std::size_t c = static_cast<std::size_t>(s);
  int made = 0;
  while (t.size() - c >= old.size()) {
    if (matches(t, c, old, !cs)) {
      out.append(repl);
      c += old.size();
      if (++made == count) break;
    } else if (lead(t[c])) {
      if (c + 1 == t.size()) return out;  // incomplete final character left out
      out.append(t.substr(c, 2));
      c += 2;
    } else {
      out.push_back(t[c++]);
    }
  }
  out.append(t.substr(c));
  return out;
}

inline std::vector<Text> split(std::string_view t, std::string_view sep, std::optional<int> count) {
  // -1 stands for no limit; a given negative count is raised to 0 and so yields no pieces.
  const int k = count ? std::max(*count, 0) : -1;
  if (t.empty() || k == 0) return {};
  if (sep.empty()) return {Text(t)};
  std::vector<Text> out;
  std::size_t piece = 0;
  std::size_t c = 0;
  while (t.size() - c >= sep.size()) {
    if (matches(t, c, sep, false)) {
      out.emplace_back(t.substr(piece, c - piece));
      c += sep.size();
      piece = c;
      // Reaching the count returns at once, and the rest of the text is dropped.
      if (static_cast<int>(out.size()) == k) return out;
    } else if (lead(t[c])) {
      if (c + 1 == t.size()) break;
      c += 2;
    } else {
      c += 1;
    }
  }
  // A separator at the very end leaves piece equal to t.size(), so no empty last element is added.
  if (piece < t.size()) out.emplace_back(t.substr(piece));
  return out;
}

// Returns how many bytes the blank at i takes: 1 for a space, 2 for the pair A1 A1, and 0
// otherwise. Callers pass only character starts, so an A1 that is a second byte is never seen
// here.
inline std::size_t blank_at(std::string_view t, std::size_t i) {
  if (t[i] == ' ') return 1;
  return (i + 1 < t.size() && t[i] == '\xA1' && t[i + 1] == '\xA1') ? 2 : 0;
}

inline Text trim(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && blank_at(t, i) > 0) i += blank_at(t, i);
  const std::size_t front = i;
  // The offset where the current stretch of trailing blanks began, or npos while the last
  // character seen was not a blank.
  std::size_t run = std::string_view::npos;
  while (i < t.size()) {
    if (const std::size_t b = blank_at(t, i)) {
      if (run == std::string_view::npos) run = i;
      i += b;
    } else if (lead(t[i])) {
      // An incomplete final character is dropped together with everything after front from it on,
      // and any blanks just before it are kept.
      if (i + 1 == t.size()) return Text(t.substr(front, i - front));
      run = std::string_view::npos;
      i += 2;
    } else {
      run = std::string_view::npos;
      i += 1;
    }
  }
  // Cuts the text at the start of the trailing blank run, or keeps it to the end when there is no
  // such run.
  return Text(t.substr(front, (run == std::string_view::npos ? t.size() : run) - front));
}

}  // namespace ref

}  // namespace chaxun
