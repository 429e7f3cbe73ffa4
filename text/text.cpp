#include "text/text.h"

#include "text/ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <locale.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace chaxun {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A byte >= 0x80 begins a two-byte character (or is an incomplete final one).
inline bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

inline char fold_ascii(char c) { return ascii_lower(c); }

// Clamps a 64-bit value into 0..hi.
inline std::size_t clamp_offset(long long v, std::size_t hi) {
  if (v <= 0) return 0;
  return static_cast<unsigned long long>(v) >= hi ? hi : static_cast<std::size_t>(v);
}

inline int to_position(std::size_t offset) { return static_cast<int>(offset + 1); }

// The offset where the run of bytes >= 0x80 that ends just before `p` begins,
// not going below `lo`. Characters counted from `lo` pair up that run, so `p`
// begins a character iff (p - run_start(..)) is even: the byte before the run
// is below 0x80, and whatever follows such a byte begins a character.
inline std::size_t run_start(std::string_view h, std::size_t lo, std::size_t p) {
  while (p > lo && is_lead(h[p - 1])) --p;
  return p;
}

inline bool begins_character(std::string_view h, std::size_t lo, std::size_t p) {
  return ((p - run_start(h, lo, p)) & 1) == 0;
}

// Work allowance of the candidate search before it hands over to a search
// with a linear worst case (in estimated bytes compared).
constexpr std::size_t kFastPathSlack = 4096;

// The one or two byte values a needle byte matches: itself, and with folding
// its other letter case.
struct ByteChoice {
  char a;
  char b;
  bool operator()(char c) const { return c == a || c == b; }
};

inline ByteChoice choice_of(char c, bool fold) {
  if (fold && c >= 'a' && c <= 'z') return {c, static_cast<char>(c - 'a' + 'A')};
  return {c, c};
}

// The candidate scans below call accept(i) for each offset i in [pos, stop),
// in increasing order, at which the byte at i matches `first` and the byte at
// i + last_offset matches `last`, until accept returns true; they return that
// offset, or npos. The bytes up to stop - 1 + last_offset must be readable.
// TwoCases: some needle byte matches two values (a letter, folded).

// One offset at a time.
template <typename Accept>
std::size_t scan_bytes(const char* h, std::size_t pos, std::size_t stop, std::size_t last_offset, ByteChoice first,
                       ByteChoice last, Accept& accept) {
  for (; pos < stop; ++pos) {
    if (first(h[pos]) && last(h[pos + last_offset]) && accept(pos)) return pos;
  }
  return npos;
}

#if defined(__SSE2__)
// Thirty-two offsets at a time with SSE2, the rest one at a time.
template <bool TwoCases, typename Accept>
std::size_t scan_sse2(const char* h, std::size_t pos, std::size_t stop, std::size_t last_offset, ByteChoice first,
                      ByteChoice last, Accept& accept) {
  const __m128i fa = _mm_set1_epi8(first.a);
  const __m128i fb = _mm_set1_epi8(first.b);
  const __m128i la = _mm_set1_epi8(last.a);
  const __m128i lb = _mm_set1_epi8(last.b);
  const auto block_mask = [&](std::size_t i) -> unsigned {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + last_offset));
    __m128i ex = _mm_cmpeq_epi8(x, fa);
    __m128i ey = _mm_cmpeq_epi8(y, la);
    if constexpr (TwoCases) {
      ex = _mm_or_si128(ex, _mm_cmpeq_epi8(x, fb));
      ey = _mm_or_si128(ey, _mm_cmpeq_epi8(y, lb));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ex, ey)));
  };
  while (pos < stop && stop - pos >= 32) {
    unsigned mask = block_mask(pos) | (block_mask(pos + 16) << 16);
    while (mask != 0) {
      const std::size_t i = pos + static_cast<std::size_t>(__builtin_ctz(mask));
      if (accept(i)) return i;
      mask &= mask - 1;
    }
    pos += 32;
  }
  // Fewer than 32 offsets left: blocks of 16 ending at `stop`, overlapping
  // offsets already tested, which are masked off.
  while (pos < stop && stop >= 16) {
    const std::size_t block = std::min(pos, stop - 16);
    unsigned mask = block_mask(block) & (0xFFFFu << (pos - block));
    while (mask != 0) {
      const std::size_t i = block + static_cast<std::size_t>(__builtin_ctz(mask));
      if (accept(i)) return i;
      mask &= mask - 1;
    }
    pos = block + 16;
  }
  return scan_bytes(h, pos, stop, last_offset, first, last, accept);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CHAXUN_TEXT_AVX2 1
// Whether this processor runs AVX2, asked once.
bool has_avx2() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

// Sixty-four offsets at a time with AVX2 (only called where has_avx2()), the
// rest with SSE2.
template <bool TwoCases, typename Accept>
__attribute__((target("avx2"))) std::size_t scan_avx2(const char* h, std::size_t pos, std::size_t stop,
                                                      std::size_t last_offset, ByteChoice first, ByteChoice last,
                                                      Accept& accept) {
  const __m256i fa = _mm256_set1_epi8(first.a);
  const __m256i fb = _mm256_set1_epi8(first.b);
  const __m256i la = _mm256_set1_epi8(last.a);
  const __m256i lb = _mm256_set1_epi8(last.b);
  while (pos < stop && stop - pos >= 64) {
    const char* p = h + pos;
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + last_offset));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + last_offset + 32));
    __m256i ex0 = _mm256_cmpeq_epi8(x0, fa);
    __m256i ex1 = _mm256_cmpeq_epi8(x1, fa);
    __m256i ey0 = _mm256_cmpeq_epi8(y0, la);
    __m256i ey1 = _mm256_cmpeq_epi8(y1, la);
    if constexpr (TwoCases) {
      ex0 = _mm256_or_si256(ex0, _mm256_cmpeq_epi8(x0, fb));
      ex1 = _mm256_or_si256(ex1, _mm256_cmpeq_epi8(x1, fb));
      ey0 = _mm256_or_si256(ey0, _mm256_cmpeq_epi8(y0, lb));
      ey1 = _mm256_or_si256(ey1, _mm256_cmpeq_epi8(y1, lb));
    }
    std::uint64_t mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(ex0, ey0))) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(ex1, ey1)))) << 32;
    while (mask != 0) {
      const std::size_t i = pos + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (accept(i)) return i;
      mask &= mask - 1;
    }
    pos += 64;
  }
  // Leaving the 256-bit registers clean: SSE code after them would otherwise
  // pay for every instruction on many processors.
  _mm256_zeroupper();
  return scan_sse2<TwoCases>(h, pos, stop, last_offset, first, last, accept);
}
#endif
#endif

template <typename Accept>
std::size_t scan_candidates(const char* h, std::size_t pos, std::size_t stop, std::size_t last_offset, ByteChoice first,
                            ByteChoice last, Accept&& accept) {
#if defined(__SSE2__)
  const bool two_cases = first.a != first.b || last.a != last.b;
#if defined(CHAXUN_TEXT_AVX2)
  if (has_avx2()) {
    return two_cases ? scan_avx2<true>(h, pos, stop, last_offset, first, last, accept)
                     : scan_avx2<false>(h, pos, stop, last_offset, first, last, accept);
  }
#endif
  return two_cases ? scan_sse2<true>(h, pos, stop, last_offset, first, last, accept)
                   : scan_sse2<false>(h, pos, stop, last_offset, first, last, accept);
#else
  return scan_bytes(h, pos, stop, last_offset, first, last, accept);
#endif
}

// Whether the n bytes at a and at b are the same: eight at a time, without a
// call for the short needles pages are cut with.
inline bool equal_bytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n) {
    if (*a != *b) return false;
  }
  return true;
}

// Finds occurrences of a non-empty needle in time linear in the haystack.
// Candidates are the offsets where the needle's first and last bytes stand
// (scan_candidates; for a one-byte needle both are the same byte), checked
// against the needle's middle and, unless every byte offset counts, for
// beginning a character by the parity of the run of bytes >= 0x80 before
// them. Should candidates cost more than the bytes they skip (a needle
// overlapping itself many times, many misaligned hits), the search switches
// to Knuth-Morris-Pratt, which never looks at a byte twice.
//
// fold: ASCII letters compare without case on both sides, every byte of the
// window included (the second bytes of two-byte characters too).
class AlignedFinder {
 public:
  enum class Offsets { kCharacterStarts, kAnyByte };

  AlignedFinder(std::string_view hay, std::string_view needle, bool fold = false,
                Offsets offsets = Offsets::kCharacterStarts)
      : hay_(hay), needle_(needle), any_byte_(offsets == Offsets::kAnyByte) {
    // Folding matters only for a needle holding a letter: a byte that is no
    // letter matches only itself either way.
    if (fold && std::any_of(needle.begin(), needle.end(), [](char c) { return ascii_lower(c) != ascii_upper(c); })) {
      fold_ = true;
      folded_.assign(needle);
      for (char& c : folded_) c = fold_ascii(c);
      needle_ = folded_;
    }
    first_ = choice_of(needle_.front(), fold_);
    last_ = choice_of(needle_.back(), fold_);
  }

  // The first occurrence at offset >= from that begins a character when
  // characters are counted from `from` (which therefore always begins one,
  // even when it is the second byte of a pair), or at any offset >= from for
  // Offsets::kAnyByte. npos when there is none. Successive calls must not move
  // `from` backwards.
  std::size_t find(std::size_t from) {
    std::size_t p = npos;
    find_many(from, &p, 1);
    return p;
  }

  // Up to `cap` occurrences, in order, into found[]: those find(from),
  // find(p1 + m), find(p2 + m), ... give, each search resuming right after
  // the occurrence before (m the needle's length). Returns how many; fewer
  // than cap means there are no more. One candidate scan serves them all,
  // rather than a scan started afresh for each: what a page with a marker in
  // every row needs.
  std::size_t find_many(std::size_t from, std::size_t* found, std::size_t cap) {
    const std::size_t m = needle_.size();
    std::size_t n = 0;
    if (cap == 0 || from > hay_.size() || hay_.size() - from < m) return 0;
    if (first_pos_ == npos) first_pos_ = from;
    std::size_t anchor = from;  // a known character start
    // True when the occurrence at p is one wanted; otherwise moves the anchor
    // up to p - 1, which the odd run before p makes a lead byte.
    const auto wanted = [&](std::size_t p) {
      if (any_byte_) return true;
      const std::size_t j = run_start(hay_, anchor, p);
      if (((p - j) & 1) == 0) return true;
      anchor = p - 1;
      return false;
    };
    // Takes the occurrence at p, the search going on right after it; true
    // once found[] is full.
    const auto take = [&](std::size_t p) {
      found[n++] = p;
      from = anchor = p + m;
      return n == cap;
    };
    std::size_t pos = from;
    if (mode_ == Mode::kScan) {
      std::size_t bail = npos;
      scan_candidates(hay_.data(), pos, hay_.size() - m + 1, m - 1, first_, last_, [&](std::size_t i) {
        if (i < from) return false;  // inside the occurrence taken last
        work_ += m;
        if (work_ > 4 * (i - first_pos_) + kFastPathSlack) {
          bail = i;
          return true;
        }
        return matches_middle(i) && wanted(i) && take(i);
      });
      if (bail == npos) return n;
      mode_ = Mode::kKmp;
      pos = bail;
    }
    for (;;) {
      const std::size_t p = kmp_search(pos);
      if (p == npos) return n;
      if (!wanted(p)) {
        pos = p + 1;
      } else if (take(p)) {
        return n;
      } else {
        pos = from;
      }
    }
  }

 private:
  char hay_byte(std::size_t i) const { return fold_ ? fold_ascii(hay_[i]) : hay_[i]; }

  // The needle's bytes between its first and its last stand at offset i.
  bool matches_middle(std::size_t i) const {
    const std::size_t m = needle_.size();
    if (m <= 2) return true;
    if (!fold_) return equal_bytes(hay_.data() + i + 1, needle_.data() + 1, m - 2);
    for (std::size_t k = 1; k + 1 < m; ++k) {
      if (fold_ascii(hay_[i + k]) != needle_[k]) return false;
    }
    return true;
  }

  // Any occurrence (character start or not) at offset >= pos.
  std::size_t kmp_search(std::size_t pos) {
    const std::size_t m = needle_.size();
    if (prefix_.empty()) {
      prefix_.assign(m, 0);
      for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle_[i] != needle_[k]) k = prefix_[k - 1];
        if (needle_[i] == needle_[k]) ++k;
        prefix_[i] = k;
      }
    }
    // The scanning state stays valid for any later start inside the scanned
    // part: occurrences found before `pos` are skipped.
    if (!kmp_started_ || pos <= kmp_last_ || pos > kmp_i_) {
      kmp_started_ = true;
      kmp_i_ = pos;
      kmp_k_ = 0;
    }
    while (kmp_i_ < hay_.size()) {
      const char c = hay_byte(kmp_i_++);
      while (kmp_k_ > 0 && needle_[kmp_k_] != c) kmp_k_ = prefix_[kmp_k_ - 1];
      if (needle_[kmp_k_] == c) ++kmp_k_;
      if (kmp_k_ == m) {
        kmp_k_ = prefix_[m - 1];
        const std::size_t p = kmp_i_ - m;
        if (p >= pos) {
          kmp_last_ = p;
          return p;
        }
      }
    }
    return npos;
  }

  std::string_view hay_;
  std::string_view needle_;  // folded_ when folding
  bool any_byte_;
  bool fold_ = false;
  std::string folded_;
  ByteChoice first_{};
  ByteChoice last_{};
  enum class Mode { kScan, kKmp };
  Mode mode_ = Mode::kScan;
  std::size_t first_pos_ = npos;
  std::size_t work_ = 0;
  std::vector<std::size_t> prefix_;
  bool kmp_started_ = false;
  std::size_t kmp_i_ = 0;
  std::size_t kmp_k_ = 0;
  std::size_t kmp_last_ = 0;
};

// The last occurrence of a non-empty needle that begins a character counted
// from offset 0, by a forward scan over all of them.
std::size_t last_aligned_forward(std::string_view h, std::string_view needle, bool fold = false) {
  AlignedFinder finder(h, needle, fold);
  std::size_t last = npos;
  for (std::size_t from = 0; from <= h.size();) {
    const std::size_t p = finder.find(from);
    if (p == npos) break;
    last = p;
    from = p + (is_lead(h[p]) ? 2 : 1);  // the next character after the match's first
  }
  return last;
}

// The same result as last_aligned_forward, found from the back: memrchr jumps
// to candidates at the needle's first byte, and the run of bytes >= 0x80
// before a candidate (remembered, so no byte is walked twice) tells whether it
// begins a character. When that first byte turns out to be common ("<" in a
// page), the part not yet searched is handed to the forward scan, whose
// candidate scan skips faster; it also keeps the worst case linear.
std::size_t last_aligned(std::string_view h, std::string_view needle) {
  const std::size_t m = needle.size();
  if (m > h.size()) return npos;
  std::size_t limit = h.size() - m + 1;  // candidates lie in [0, limit)
  std::size_t run_lo = npos;             // bytes [run_lo, run_hi) are >= 0x80 and
  std::size_t run_hi = 0;                // run_lo is 0 or follows a byte < 0x80
  std::size_t misses = 0;
  while (limit > 0) {
    const void* hit = ::memrchr(h.data(), needle[0], limit);
    if (!hit) return npos;
    const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hit) - h.data());
    if (std::memcmp(h.data() + p, needle.data(), m) == 0) {
      if (run_lo == npos || p < run_lo || p > run_hi) {
        run_lo = run_start(h, 0, p);
        run_hi = p;
      }
      if (((p - run_lo) & 1) == 0) return p;
    }
    limit = p;
    const std::size_t covered = h.size() - p;
    if (++misses * 32 > covered + 512 || misses * (m + 16) > 4 * covered + kFastPathSlack)
      return last_aligned_forward(h.substr(0, limit + m - 1), needle);  // occurrences starting before limit
  }
  return npos;
}

inline bool is_full_width_space(std::string_view t, std::size_t i) {
  return i + 1 < t.size() && static_cast<unsigned char>(t[i]) == 0xA1 && static_cast<unsigned char>(t[i + 1]) == 0xA1;
}

// Length of the blank (space or full-width space) at offset i, 0 if none.
inline std::size_t blank_length(std::string_view t, std::size_t i) {
  if (t[i] == ' ') return 1;
  return is_full_width_space(t, i) ? 2 : 0;
}

// Steps through t one character at a time: A-Z or a-z mapped by `map`,
// the bytes of two-byte characters copied untouched.
template <typename Map>
Text map_ascii(std::string_view t, Map map) {
  Text out(t);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (is_lead(out[i]))
      ++i;
    else
      out[i] = map(out[i]);
  }
  return out;
}

// The value of the character at offset i and its length (see compare_text).
inline unsigned character_unit(std::string_view t, std::size_t& i, bool fold) {
  const unsigned char c = static_cast<unsigned char>(t[i++]);
  if (c >= 0x80) {
    const unsigned second = i < t.size() ? static_cast<unsigned char>(t[i++]) : 0;
    return c * 256u + second;
  }
  return fold ? static_cast<unsigned char>(fold_ascii(static_cast<char>(c))) : c;
}

// strtod in the "C" locale, whatever locale the program has set.
double parse_c_double(const std::string& s) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(s.c_str(), nullptr, c_locale);
}

}  // namespace

// ---------------------------------------------------------------- TextArray

const Text& TextArray::item(int i) const {
  static const Text empty;
  if (i < 1 || i > count()) return empty;
  return items_[static_cast<std::size_t>(i) - 1];
}

// ---------------------------------------------------------------- searching

int find_text(std::string_view t, std::string_view sub, int start, bool ignore_case) {
  const std::size_t s = clamp_offset(static_cast<long long>(start) - 1, t.size());
  if (s >= t.size()) return kNotFound;
  if (sub.empty()) return 1;
  if (sub.size() > t.size() - s) return kNotFound;
  const std::size_t p = AlignedFinder(t, sub, ignore_case).find(s);
  return p == npos ? kNotFound : to_position(p);
}

int find_bytes(std::string_view t, std::string_view sub, int start) {
  const std::size_t s = clamp_offset(static_cast<long long>(start) - 1, t.size());
  if (sub.empty() || sub.size() > t.size() - s) return kNotFound;
  const std::size_t p = AlignedFinder(t, sub, false, AlignedFinder::Offsets::kAnyByte).find(s);
  return p == npos ? kNotFound : to_position(p);
}

int find_text_reverse(std::string_view t, std::string_view sub, std::optional<int> start, bool ignore_case) {
  const std::size_t end = start ? clamp_offset(static_cast<long long>(*start) - 1, t.size()) : t.size();
  if (end == 0) return kNotFound;
  if (sub.empty()) return 1;
  std::string_view hay = t.substr(0, end);
  const std::size_t p = ignore_case ? last_aligned_forward(hay, sub, true) : last_aligned(hay, sub);
  return p == npos ? kNotFound : to_position(p);
}

// ----------------------------------------------------------------- cutting

int text_length(std::string_view t) { return static_cast<int>(t.size()); }

Text text_left(std::string_view t, int n) { return Text(t.substr(0, clamp_offset(n, t.size()))); }

Text text_right(std::string_view t, int n) {
  const std::size_t k = clamp_offset(n, t.size());
  return Text(t.substr(t.size() - k));
}

Text text_mid(std::string_view t, int start, int n) {
  if (start < 1 || static_cast<std::size_t>(start) > t.size() || n <= 0) return Text();
  return Text(t.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

Text replace_range(std::string_view t, int start, int n, std::string_view new_text) {
  const std::size_t p = clamp_offset(static_cast<long long>(start) - 1, t.size());
  const std::size_t removed = clamp_offset(n, t.size() - p);
  Text out;
  out.reserve(t.size() - removed + new_text.size());
  out.append(t.substr(0, p)).append(new_text).append(t.substr(p + removed));
  return out;
}

// ------------------------------------------------------- replacing and reshaping

namespace {

// The walk of replace_all over t: hands the bytes of the result, in order, to
// put(bytes, n), as runs of t and copies of new_text. Returns false, having
// put nothing, when the result is t itself. Everything put comes from t at or
// after the end of what was put before, or is new_text, and no more bytes of
// t are read behind the end of the last run put: a result at most as long as
// t may be written over t itself.
template <typename Put>
bool replace_walk(std::string_view t, std::string_view old_text, std::string_view new_text, int start, int count,
                  bool case_sensitive, Put&& put) {
  const std::size_t s = clamp_offset(static_cast<long long>(start) - 1, t.size());
  if (t.empty() || old_text.empty() || s >= t.size() || count == 0) return false;
  const std::size_t m = old_text.size();

  // Occurrences are found a batch at a time and then written out, which
  // keeps both the scan's loop and the copying loop tight. The writes stay
  // behind every byte the scan still reads (the end of the last occurrence).
  AlignedFinder finder(t, old_text, !case_sensitive);
  constexpr std::size_t kBatch = 64;
  std::array<std::size_t, kBatch> batch;
  // A negative count never runs out.
  std::size_t left = count < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(count);
  std::size_t cap = std::min(kBatch, left);
  std::size_t n = finder.find_many(s, batch.data(), cap);

  // A one-byte old text lets the character walk reach an incomplete final
  // character; that byte is not copied.
  const auto drops_last_byte = [&](std::size_t cursor) {
    const std::size_t last = t.size() - 1;
    return m == 1 && is_lead(t[last]) && last >= cursor && begins_character(t, cursor, last);
  };
  if (n == 0 && !drops_last_byte(s)) return false;

  put(t.data(), s);
  std::size_t cursor = s;
  for (;;) {
    for (std::size_t k = 0; k < n; ++k) {
      put(t.data() + cursor, batch[k] - cursor);
      put(new_text.data(), new_text.size());
      cursor = batch[k] + m;
    }
    left -= n;
    if (n < cap || left == 0) break;
    cap = std::min(kBatch, left);
    n = finder.find_many(cursor, batch.data(), cap);
  }
  const bool counted_out = left == 0;
  if (!counted_out && drops_last_byte(cursor)) {
    put(t.data() + cursor, t.size() - 1 - cursor);
  } else {
    put(t.data() + cursor, t.size() - cursor);
  }
  return true;
}

// Whether the bytes of v lie inside t's buffer.
bool points_into(const Text& t, std::string_view v) {
  const std::less_equal<const char*> le;
  return !v.empty() && le(t.data(), v.data()) && le(v.data(), t.data() + t.size());
}

}  // namespace

Text replace_all(std::string_view t, std::string_view old_text, std::string_view new_text, int start, int count,
                 bool case_sensitive) {
  // The result is written straight into a text whose room is reserved ahead
  // (the size of t when every replacement shrinks or keeps the length). Its
  // size runs a little ahead of what is written, so that the zeros resize
  // fills in are overwritten while still in the cache.
  constexpr std::size_t kAhead = 16 * 1024;
  Text out;
  std::size_t used = 0;
  const auto put = [&](const char* bytes, std::size_t n) {
    const std::size_t want = used + n;
    if (want > out.size()) {
      if (out.capacity() < t.size()) out.reserve(new_text.size() <= old_text.size() ? t.size() : t.size() + t.size() / 16);
      out.resize(std::max(want, std::min(want + kAhead, out.capacity())));
    }
    if (n > 0) std::memcpy(out.data() + used, bytes, n);
    used = want;
  };
  if (!replace_walk(t, old_text, new_text, start, count, case_sensitive, put)) return Text(t);
  out.resize(used);
  return out;
}

Text replace_all_in_place(Text t, std::string_view old_text, std::string_view new_text, int start, int count,
                          bool case_sensitive) {
  if (new_text.size() > old_text.size() || points_into(t, old_text) || points_into(t, new_text)) {
    return replace_all(std::string_view(t), old_text, new_text, start, count, case_sensitive);
  }
  // Written over t from its start: the walk never puts bytes ahead of what it
  // still reads.
  char* base = t.data();
  std::size_t used = 0;
  const auto put = [&](const char* bytes, std::size_t n) {
    if (n > 0 && bytes != base + used) std::memmove(base + used, bytes, n);
    used += n;
  };
  if (replace_walk(t, old_text, new_text, start, count, case_sensitive, put)) t.resize(used);
  return t;
}

Text trim_both(std::string_view t) {
  std::size_t front = 0;
  while (front < t.size()) {
    const std::size_t b = blank_length(t, front);
    if (b == 0) break;
    front += b;
  }
  // An incomplete final character: the walk stops there, keeping the blanks
  // before it and dropping it.
  if (front < t.size() && is_lead(t.back()) && begins_character(t, front, t.size() - 1))
    return Text(t.substr(front, t.size() - 1 - front));

  // From here on [front, end) holds whole characters. Strip the final run of
  // blanks from the back, one run of bytes >= 0x80 at a time.
  std::size_t end = t.size();
  while (end > front) {
    if (!is_lead(t[end - 1])) {
      // A byte < 0x80 is a space only where it begins a character.
      if (t[end - 1] != ' ' || !begins_character(t, front, end - 1)) break;
      --end;
      continue;
    }
    // [run, end) is a run of bytes >= 0x80 made of whole characters.
    const std::size_t run = run_start(t, front, end);
    while (end > run && is_full_width_space(t, end - 2)) end -= 2;
    if (end > run) break;
  }
  return Text(t.substr(front, end - front));
}

Text remove_spaces(std::string_view t) {
  Text out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t b = blank_length(t, i);
    if (b > 0) {
      i += b;
    } else if (!is_lead(t[i])) {
      out.push_back(t[i++]);
    } else if (i + 1 < t.size()) {
      out.append(t.substr(i, 2));
      i += 2;
    } else {
      break;  // incomplete final character
    }
  }
  return out;
}

Text to_lower(std::string_view t) { return map_ascii(t, ascii_lower); }

Text to_upper(std::string_view t) { return map_ascii(t, ascii_upper); }

std::vector<std::string_view> split_text_views(std::string_view t, std::string_view sep, std::optional<int> count) {
  const long long limit = count ? std::max(*count, 0) : -1;  // -1: no limit
  if (t.empty() || limit == 0) return {};
  if (sep.empty()) return {t};

  std::vector<std::string_view> items;
  AlignedFinder finder(t, sep);
  std::size_t piece = 0;
  std::array<std::size_t, 64> batch;
  for (;;) {
    std::size_t cap = batch.size();
    if (limit >= 0) cap = std::min(cap, static_cast<std::size_t>(limit) - items.size());
    const std::size_t n = finder.find_many(piece, batch.data(), cap);
    for (std::size_t k = 0; k < n; ++k) {
      items.push_back(t.substr(piece, batch[k] - piece));
      piece = batch[k] + sep.size();
    }
    if (limit >= 0 && static_cast<long long>(items.size()) == limit) return items;
    if (n < cap) break;
  }
  if (piece < t.size()) items.push_back(t.substr(piece));
  return items;
}

TextArray split_text(std::string_view t, std::string_view sep, std::optional<int> count) {
  const std::vector<std::string_view> views = split_text_views(t, sep, count);
  return TextArray(std::vector<Text>(views.begin(), views.end()));
}

// --------------------------------------------------------------- comparing

int compare_text(std::string_view a, std::string_view b, bool case_sensitive) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    const unsigned ua = i < a.size() ? character_unit(a, i, !case_sensitive) : 0;
    const unsigned ub = j < b.size() ? character_unit(b, j, !case_sensitive) : 0;
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

// ------------------------------------------------------------- conversions

int char_code(std::string_view t, int pos) {
  if (pos < 1 || static_cast<std::size_t>(pos) > t.size()) return 0;
  return static_cast<signed char>(t[static_cast<std::size_t>(pos) - 1]);
}

Text char_of(int code) {
  const char c = static_cast<char>(static_cast<unsigned>(code) & 0xFFu);
  return c == 0 ? Text() : Text(1, c);
}

Text number_text(std::int32_t i) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, i);
  return Text(buf, res.ptr);
}

Text hex_text(std::int32_t i) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(i), 16);
  Text out(buf, res.ptr);
  for (char& c : out) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  return out;
}

double to_number(std::string_view t) {
  // Full-width ASCII (0xA3 0xA1..0xFE) and the full-width space to ASCII.
  std::string s;
  s.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80 || i + 1 == t.size()) {
      s.push_back(t[i]);
      continue;
    }
    const unsigned char d = static_cast<unsigned char>(t[++i]);
    if (c == 0xA3 && d >= 0xA1 && d <= 0xFE)
      s.push_back(static_cast<char>(d - 0x80));
    else if (c == 0xA1 && d == 0xA1)
      s.push_back(' ');
    else
      s.append({static_cast<char>(c), static_cast<char>(d)});
  }

  // The longest prefix of the form [ws][sign]digits[.digits][(e|E)[sign]digits].
  std::size_t i = s.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return 0;
  const std::size_t begin = i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    const std::size_t mark = i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) i = mark;
  }
  return parse_c_double(s.substr(begin, i - begin));
}

std::int32_t to_int32(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (t >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

Text blank_text(int n) { return n > 0 ? Text(static_cast<std::size_t>(n), ' ') : Text(); }

// ------------------------------------------------------------- byte buffers

int bytes_length(const Bytes& b) { return static_cast<int>(b.size()); }

Bytes bytes_left(const Bytes& b, int n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(clamp_offset(n, b.size())));
}

Bytes bytes_right(const Bytes& b, int n) {
  return Bytes(b.end() - static_cast<std::ptrdiff_t>(clamp_offset(n, b.size())), b.end());
}

Bytes blank_bytes(int n) { return n > 0 ? Bytes(static_cast<std::size_t>(n), 0) : Bytes(); }

Bytes concat_bytes(std::initializer_list<const Bytes*> parts) {
  std::size_t total = 0;
  for (const Bytes* p : parts) total += p->size();
  Bytes out;
  out.reserve(total);
  for (const Bytes* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

Bytes text_to_bytes(std::string_view t) { return Bytes(t.begin(), t.end()); }

Text bytes_to_text(const Bytes& b) {
  return bytes_to_text(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

Text bytes_to_text(std::string_view raw) { return Text(raw.substr(0, raw.find('\0'))); }

// ------------------------------------------------------ integer arithmetic

double remainder(double a, double b) { return b == 0 ? 0 : std::fmod(a, b); }

std::int32_t bit_and(std::initializer_list<std::int32_t> values) {
  std::uint32_t acc = ~0u;
  for (std::int32_t v : values) acc &= static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>(acc);
}

namespace {
// n mod 32 in the mathematical sense: -1 gives 31.
inline unsigned shift_count(int n) { return static_cast<unsigned>(n) & 31u; }
}  // namespace

std::int32_t shift_left(std::int32_t v, int n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift_count(n));
}

std::int32_t shift_right(std::int32_t v, int n) { return v >> shift_count(n); }

}  // namespace chaxun
