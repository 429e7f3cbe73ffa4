#include "service/common/json_writer.h"

#include <array>
#include <charconv>

namespace chaxun::sites {
namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when it is not one;
// `valid_prefix` gets how many of its bytes could still begin a valid sequence
// (at least 1), which is what one U+FFFD replaces.
inline std::size_t utf8_sequence(std::string_view text, std::size_t i, std::size_t& valid_prefix) {
  const auto c = static_cast<unsigned char>(text[i]);
  valid_prefix = 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // no overlong forms
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    valid_prefix = k + 1;
  }
  return length;
}

// Per byte: true for printable ASCII other than '"' and '\\', which is
// written as it is.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// The end of the run of bytes from `i` that are written as they are
// (printable ASCII other than '"' and '\\', and whole UTF-8 sequences).
std::size_t plain_run(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kPlain[c]) {
      ++i;
      continue;
    }
    if (c < 0x80) break;
    // The usual CJK character: a lead byte with no narrower bounds on its
    // first continuation byte (not E0, not ED) and two continuation bytes.
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && text.size() - i > 2 &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    std::size_t prefix = 1;
    const std::size_t length = utf8_sequence(text, i, prefix);
    if (length == 0) break;
    i += length;
  }
  return i;
}

void append_json_string_body(std::string_view text, std::string& out);

}  // namespace

bool JsonWriter::comma_due() {
  if (after_key_) {
    after_key_ = false;
    return false;
  }
  if (depth_ == 0) return false;
  const std::uint64_t bit = level_bit();
  const bool due = (filled_ & bit) != 0;
  filled_ |= bit;
  return due;
}

void JsonWriter::separate() {
  if (comma_due()) out_ += ',';
}

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  ++depth_;
  filled_ &= ~level_bit();
}

void JsonWriter::close(char bracket) {
  out_ += bracket;
  if (depth_ > 0) --depth_;
}

JsonWriter& JsonWriter::begin_object() {
  open('{');
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  open('[');
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

void JsonWriter::name_and(std::string_view name, std::string_view tail) {
  // Keys are short: the separator, the quoted name and what follows it go
  // out in one append (a longer name in several).
  char piece[64];
  std::size_t n = 0;
  if (comma_due()) piece[n++] = ',';
  piece[n++] = '"';
  if (n + name.size() + tail.size() > sizeof piece) {
    out_.append(piece, n);
    out_ += name;
    out_ += tail;
    return;
  }
  name.copy(piece + n, name.size());
  n += name.size();
  tail.copy(piece + n, tail.size());
  n += tail.size();
  out_.append(piece, n);
}

JsonWriter& JsonWriter::key(std::string_view name) {
  name_and(name, "\":");
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::field(std::string_view name, bool value) {
  name_and(name, value ? "\":true" : "\":false");
  return *this;
}

JsonWriter& JsonWriter::field(std::string_view name, std::string_view text) {
  // Most members are a short name and a short text with nothing to escape:
  // those go out in one append.
  char piece[128];
  if (name.size() + text.size() + 6 <= sizeof piece && plain_run(text, 0) == text.size()) {
    std::size_t n = 0;
    if (comma_due()) piece[n++] = ',';
    piece[n++] = '"';
    name.copy(piece + n, name.size());
    n += name.size();
    piece[n++] = '"';
    piece[n++] = ':';
    piece[n++] = '"';
    text.copy(piece + n, text.size());
    n += text.size();
    piece[n++] = '"';
    out_.append(piece, n);
    return *this;
  }
  name_and(name, "\":\"");
  append_json_string_body(text, out_);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  separate();
  append_json_string(text, out_);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  separate();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::strings(const std::vector<std::string>& texts) {
  begin_array();
  for (const std::string& text : texts) string(text);
  return end_array();
}

namespace {

// append_json_string without the quotes.
void append_json_string_body(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (text.empty()) return;  // many of the answers' fields are
  std::size_t i = 0;
  while (i < text.size()) {
    // A run of bytes written as they are goes out in one append.
    const std::size_t run = plain_run(text, i);
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      ++i;
      continue;
    }
    // Not a valid sequence: one U+FFFD for the bytes that could still have
    // begun one.
    std::size_t prefix = 1;
    utf8_sequence(text, i, prefix);
    out += "\xEF\xBF\xBD";
    i += prefix;
  }
}

}  // namespace

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  append_json_string_body(text, out);
  out += '"';
}

}  // namespace chaxun::sites
