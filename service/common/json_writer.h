// A streaming JSON writer: compact UTF-8 JSON appended straight to a
// std::string, no document built. The answers' serializers write with it, so
// the service's /api routes and chaxun-query write the same bytes.
//
// The caller writes well-formed JSON: every begin_* has its end_*, and inside
// an object each value follows its key(). The writer puts the commas and
// colons; it does not check the nesting, which may go 64 levels deep (the
// answers use three; deeper levels share the 64th's comma state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

class JsonWriter {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The next member's name: the program's own, plain ASCII without '"', '\\'
  // or control bytes, written as it is.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);  // see append_json_string
  JsonWriter& boolean(bool value);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& null();

  // key(name) then the value.
  JsonWriter& field(std::string_view name, std::string_view text);
  JsonWriter& field(std::string_view name, bool value);
  JsonWriter& field(std::string_view name, const char* text) { return field(name, std::string_view(text)); }

  // A list of texts as a JSON array of strings.
  JsonWriter& strings(const std::vector<std::string>& texts);

 private:
  // Whether a comma goes before the next value or key (and notes that the
  // open object or array now holds one).
  bool comma_due();
  void separate();
  // The separator when one is due, '"', `name` and `tail`, in one append.
  void name_and(std::string_view name, std::string_view tail);
  void open(char bracket);
  void close(char bracket);
  std::uint64_t level_bit() const { return std::uint64_t{1} << (depth_ < 64 ? depth_ - 1 : 63); }

  std::string& out_;
  // Bit n - 1: whether the open object or array at depth n holds a value yet.
  std::uint64_t filled_ = 0;
  unsigned depth_ = 0;
  bool after_key_ = false;
};

// `text` as a JSON string with its quotes, appended to `out`: '"' and '\\'
// escaped, \b \f \n \r \t as such, other bytes below 0x20 as \u00xx; valid
// UTF-8 copied as it is; each invalid sequence (a stray byte, a sequence cut
// short, an overlong form, a surrogate) becomes one U+FFFD, and the byte that
// broke a sequence is read again as the start of the next. Never fails.
void append_json_string(std::string_view text, std::string& out);

}  // namespace chaxun::sites
