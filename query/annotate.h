// The annotate scanner: copies a byte stream unchanged and, after each IPv4
// or IPv6 address, mobile number and ID card number it finds, inserts a short
// bracketed answer (" [中国 江苏 南京 电信]"). Streaming over arbitrary bytes
// (invalid UTF-8, GBK, zero bytes): no line-length limit, and the memory held
// between calls is bounded by kMaxLookahead.
//
// What counts as a token (the answers decide the rest: an address or number
// they do not know gets no bracket):
//   IPv4    four dotted decimal parts as parse_ip_address accepts them (no
//           leading zeros, 0-255), not followed by "." and a digit (versions
//           "1.2.3.4.5"), not preceded by "." or a letter or digit;
//   IPv6    a run of hex digits, ":" and "." with at least two ":" and a decimal
//           digit, at most 45 bytes, accepted by parse_ip_address ("::" alone,
//           times "12:30:45", MAC addresses and "a::b" are not);
//   mobile  11 digits starting with 1, or grouped 3-4-4 by one blank or "-"
//           ("139 1234 5678", "139-1234-5678"), optionally after "+86", "(+86)"
//           or "0086" and one blank or "-";
//   ID      15 digits, or 17 digits and a digit or X/x.
// A token is not taken when a letter, digit or "_" touches it on either side,
// when "." or "-" and a digit continue it (dates "2024-01-02", decimals,
// longer dashed numbers), when it follows "+" (another country code) or
// "digit:" (times), or when it is part of a longer digit run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace chaxun::query {

enum class TokenKind { kIp, kMobile, kIdCard };

// The bracket text for a token, UTF-8; empty for none (the token is copied
// without a bracket). `token` is the token's bytes as found.
using TokenAnswer = std::function<std::string(TokenKind kind, std::string_view token)>;

class Annotator {
 public:
  // The longest span a decision looks at past a token's first byte.
  static constexpr std::size_t kMaxLookahead = 64;

  explicit Annotator(TokenAnswer answer);

  // Scans `bytes`, the next part of the stream, appending to `out` every byte
  // (and bracket) that is decided. Bytes that may still belong to a token are
  // held back, at most kMaxLookahead of them; a part that ends with a line
  // feed is always written out to its end, so a complete line never waits.
  void feed(std::string_view bytes, std::string& out);

  // Ends the stream: writes what is held back.
  void finish(std::string& out);

  // Starts as if the stream so far had ended with `before` (its last two
  // bytes count); for a part of a stream cut after a byte that no token holds.
  void set_context(std::string_view before);

 private:
  // Scans buf from `from`; returns where it stopped (bytes before it are in `out`).
  std::size_t scan(std::string_view buf, bool at_end, std::string& out);

  TokenAnswer answer_;
  std::string held_;
  unsigned char prev_ = '\n';
  unsigned char prev2_ = '\n';
};

// True for a byte that no token holds and that no token's decision looks
// through: the stream may be cut after it (see Annotator::set_context).
bool is_annotate_cut_byte(char c);

// `text` annotated as one whole stream.
std::string annotate_all(std::string_view text, const TokenAnswer& answer);

}  // namespace chaxun::query
