#include "query/annotate.h"

#include <algorithm>
#include <array>
#include <utility>

#include "service/ip/ip_address.h"
#include "text/ascii.h"

namespace chaxun::query {
namespace {

enum Class : unsigned char {
  kDigit = 1,
  kHexLetter = 2,
  kLetter = 4,   // every ASCII letter, hex ones included
  kStart = 8,    // may begin a token: digits, hex letters, ':', '+', '('
  kInToken = 16, // may appear inside a token or its decision
};

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kStart | kInToken;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLetter;
  for (int c = 'a'; c <= 'f'; ++c) t[c] = kHexLetter | kLetter | kStart | kInToken;
  for (int c = 'A'; c <= 'F'; ++c) t[c] = kHexLetter | kLetter | kStart | kInToken;
  t['x'] |= kInToken;
  t['X'] |= kInToken;
  t[':'] = kStart | kInToken;
  t['+'] = kStart | kInToken;
  t['('] = kStart | kInToken;
  for (const char c : {'.', '-', ')', ' ', '\t', '_'}) t[static_cast<unsigned char>(c)] = kInToken;
  return t;
}

constexpr std::array<unsigned char, 256> kClasses = make_classes();

// The byte at `i`, or -1 past the end (which counts as a boundary).
struct Bytes {
  std::string_view buf;
  int operator[](std::size_t i) const { return i < buf.size() ? static_cast<unsigned char>(buf[i]) : -1; }
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return c >= 0 && (kClasses[c] & (kDigit | kHexLetter)) != 0; }
bool is_word(int c) { return c >= 0 && ((kClasses[c] & (kDigit | kLetter)) != 0 || c == '_'); }

// True when the bytes at `end` do not continue the token: no letter, digit or
// "_", and no "." or "-" followed by a digit.
bool ends_cleanly(const Bytes& b, std::size_t end) {
  const int n1 = b[end];
  if (is_word(n1)) return false;
  if ((n1 == '.' || n1 == '-') && is_digit(b[end + 1])) return false;
  return true;
}

// The length of the run of decimal digits at `i`.
std::size_t digit_run(const Bytes& b, std::size_t i, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && is_digit(b[i + n])) ++n;
  return n;
}

struct Match {
  TokenKind kind;
  std::size_t length = 0;  // 0: no token here
};

std::size_t match_ipv4(const Bytes& b, std::size_t i) {
  std::size_t j = i;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (b[j] != '.') return 0;
      ++j;
    }
    const std::size_t n = digit_run(b, j, 4);
    if (n == 0 || n > 3) return 0;
    j += n;
  }
  if (!ends_cleanly(b, j)) return 0;
  const auto address = sites::parse_ip_address(b.buf.substr(i, j - i));
  return address && !address->is_v6 ? j - i : 0;
}

std::size_t match_ipv6(const Bytes& b, std::size_t i) {
  constexpr std::size_t kLongest = 45;
  std::size_t j = i;
  int colons = 0;
  bool decimal = false;
  bool compressed = false;  // holds "::"
  for (;; ++j) {
    const int c = b[j];
    if (c == ':') {
      ++colons;
      compressed = compressed || (j > i && b[j - 1] == ':');
    } else if (c == '.' || is_hex(c)) {
      decimal = decimal || is_digit(c);
    } else {
      break;
    }
    if (j - i > kLongest) return 0;
  }
  // Eight groups, or fewer with "::": times ("12:30:45") end here.
  if (colons < 2 || !decimal || (!compressed && colons < 7)) return 0;
  std::size_t end = j;
  // A sentence may end right after an address ("... from fe80::1.").
  if (b[end - 1] == '.' || (b[end - 1] == ':' && b[end - 2] != ':')) --end;
  if (is_word(b[j])) return 0;
  const auto address = sites::parse_ip_address(b.buf.substr(i, end - i));
  return address && address->is_v6 ? end - i : 0;
}

// A mobile number at `i` (after any country code): 11 digits, or 3-4-4 with
// one separator repeated.
std::size_t match_mobile_digits(const Bytes& b, std::size_t i) {
  if (b[i] != '1') return 0;
  const std::size_t run = digit_run(b, i, 12);
  if (run == 11) return ends_cleanly(b, i + 11) ? 11 : 0;
  if (run != 3) return 0;
  const int sep = b[i + 3];
  if (sep != ' ' && sep != '-') return 0;
  if (digit_run(b, i + 4, 5) != 4 || b[i + 8] != sep || digit_run(b, i + 9, 5) != 4) return 0;
  const std::size_t end = i + 13;
  if (!ends_cleanly(b, end) || (b[end] == sep && is_digit(b[end + 1]))) return 0;
  return 13;
}

std::size_t match_mobile(const Bytes& b, std::size_t i) {
  const int first = b[i];
  if (first == '1') return match_mobile_digits(b, i);
  if (first != '0' && first != '+' && first != '(') return 0;
  std::size_t country = 0;
  const std::string_view rest = b.buf.substr(i, 6);
  for (const std::string_view code : {std::string_view("(+86)"), std::string_view("+86"), std::string_view("0086")}) {
    if (rest.starts_with(code)) {
      country = code.size();
      break;
    }
  }
  if (country > 0 && (b[i + country] == ' ' || b[i + country] == '-')) ++country;
  if (country == 0 && (b[i] == '+' || b[i] == '(')) return 0;
  const std::size_t n = match_mobile_digits(b, i + country);
  return n == 0 ? 0 : country + n;
}

std::size_t match_id(const Bytes& b, std::size_t i) {
  const std::size_t run = digit_run(b, i, 19);
  std::size_t n = 0;
  if (run == 15 || run == 18) n = run;
  if (run == 17 && (b[i + 17] == 'X' || b[i + 17] == 'x')) n = 18;
  return n != 0 && ends_cleanly(b, i + n) ? n : 0;
}

// May a token begin at `c`, given the two bytes before it?
bool starts_cleanly(unsigned char prev, unsigned char prev2, unsigned char c) {
  if (is_word(prev) || prev == '.') return false;
  // After "12:" or "::" the digits belong to a time or an address begun earlier.
  if (prev == ':' && (is_digit(prev2) || prev2 == ':')) return false;
  if (prev == '-' && is_digit(prev2)) return false;
  if (prev == '+' && c != '+') return false;
  return true;
}

Match match_at(const Bytes& b, std::size_t i) {
  const int c = b[i];
  if (c == ':' || is_hex(c)) {
    if (const std::size_t n = match_ipv6(b, i)) return {TokenKind::kIp, n};
  }
  if (!is_digit(c)) {
    if (c == '+' || c == '(') {
      if (const std::size_t n = match_mobile(b, i)) return {TokenKind::kMobile, n};
    }
    return {};
  }
  if (const std::size_t n = match_ipv4(b, i)) return {TokenKind::kIp, n};
  if (const std::size_t n = match_mobile(b, i)) return {TokenKind::kMobile, n};
  if (const std::size_t n = match_id(b, i)) return {TokenKind::kIdCard, n};
  return {};
}

}  // namespace

bool is_annotate_cut_byte(char c) { return (kClasses[static_cast<unsigned char>(c)] & kInToken) == 0; }

Annotator::Annotator(TokenAnswer answer) : answer_(std::move(answer)) {}

void Annotator::set_context(std::string_view before) {
  if (!before.empty()) prev_ = static_cast<unsigned char>(before.back());
  if (before.size() >= 2) prev2_ = static_cast<unsigned char>(before[before.size() - 2]);
}

std::size_t Annotator::scan(std::string_view buf, bool at_end, std::string& out) {
  const Bytes b{buf};
  const auto* data = reinterpret_cast<const unsigned char*>(buf.data());
  const std::size_t size = buf.size();
  const std::size_t last_line_feed = buf.rfind('\n');
  // A token and its decision never reach past a line feed, nor past
  // kMaxLookahead bytes from its start.
  const auto decidable = [&](std::size_t i) {
    return at_end || i + kMaxLookahead <= size || (last_line_feed != std::string_view::npos && i <= last_line_feed);
  };
  // The bytes before `i`: from the buffer, or the stream's before it.
  const auto before = [&](std::size_t i, std::size_t back) -> unsigned char {
    if (i >= back) return data[i - back];
    return back - i == 1 ? prev_ : prev2_;
  };
  std::size_t copied = 0;  // buf[copied, i) is still to be appended
  std::size_t i = 0;
  while (true) {
    while (i < size && (kClasses[data[i]] & kStart) == 0) ++i;
    if (i >= size) break;
    const unsigned char c = data[i];
    if (!starts_cleanly(before(i, 1), before(i, 2), c)) {
      ++i;
      continue;
    }
    if (!decidable(i)) break;
    const Match m = match_at(b, i);
    if (m.length == 0) {
      ++i;
      continue;
    }
    const std::string_view token = buf.substr(i, m.length);
    out.append(buf.data() + copied, i + m.length - copied);
    const std::string bracket = answer_ ? answer_(m.kind, token) : std::string();
    if (!bracket.empty()) {
      out += " [";
      out += bracket;
      out += ']';
    }
    i += m.length;
    copied = i;
  }
  const std::size_t stop = std::min(i, size);
  out.append(buf.data() + copied, stop - copied);
  const unsigned char last = before(stop, 1);
  const unsigned char second = before(stop, 2);
  prev_ = last;
  prev2_ = second;
  return stop;
}

void Annotator::feed(std::string_view bytes, std::string& out) {
  if (!held_.empty()) {
    // Join the held bytes with enough of the new ones to decide them.
    const std::size_t take = std::min(bytes.size(), 2 * kMaxLookahead);
    std::string joined = std::move(held_);
    const std::size_t held_size = joined.size();
    joined.append(bytes.data(), take);
    held_.clear();
    const std::size_t stop = scan(joined, false, out);
    if (stop < held_size || take == bytes.size()) {
      held_.assign(joined, stop);
      if (take < bytes.size()) held_.append(bytes.data() + take, bytes.size() - take);
      return;
    }
    bytes.remove_prefix(stop - held_size);
  }
  const std::size_t stop = scan(bytes, false, out);
  held_.assign(bytes.data() + stop, bytes.size() - stop);
}

void Annotator::finish(std::string& out) {
  const std::string held = std::move(held_);
  held_.clear();
  scan(held, true, out);
}

std::string annotate_all(std::string_view text, const TokenAnswer& answer) {
  Annotator annotator(answer);
  std::string out;
  annotator.feed(text, out);
  annotator.finish(out);
  return out;
}

}  // namespace chaxun::query
