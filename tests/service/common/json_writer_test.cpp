/*
 * Checks the JSON writer. append_json_string must emit a valid JSON string whatever the bytes, the
 * same bytes nlohmann::json writes with its replace handler. JsonWriter appends to a caller's
 * string and places commas and colons across nested objects and arrays. Its field shortcut must
 * write exactly what key followed by a value writes.
 */
#include "service/common/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace chaxun::sites {
namespace {

std::string written(std::string_view text) {
  std::string out;
  append_json_string(text, out);
  return out;
}

TEST(JsonWriterTest, StringsAreValidJsonWhateverTheBytes) {
  struct Case {
    std::string in;
    std::string out;
    const char* rule;
  } cases[] = {
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"", "valid UTF-8 is copied"},
      {"a\xD6\xD0z", "\"a\xEF\xBF\xBD\xEF\xBF\xBDz\"", "GBK bytes: each broken sequence one U+FFFD"},
      {"\xE4\xB8", "\"\xEF\xBF\xBD\"", "a sequence cut short by the end: one U+FFFD"},
      {"\xE4\xB8" "a", "\"\xEF\xBF\xBD" "a\"", "the byte that breaks a sequence is read again"},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "overlong form"},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "surrogate"},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "above U+10FFFF"},
      {std::string("\0\x1b\b\f\n\r\t\x7f", 8), "\"\\u0000\\u001b\\b\\f\\n\\r\\t\x7f\"", "control bytes escaped"},
      {"\"\\</", "\"\\\"\\\\</\"", "quotes and backslashes escaped, slash kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(written(c.in), c.out);
    // The same bytes as the DOM serializer the API wrote with before.
    EXPECT_EQ(written(c.in), nlohmann::json(c.in).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

TEST(JsonWriterTest, PutsCommasAndColonsInNestedValues) {
  // out starts with "x" so the test can show the writer appends and does not overwrite.
  std::string out = "x";
  JsonWriter json(out);
  // Each call returns the writer, so calls chain; a comma goes before every member or element
  // after the first at each level.
  json.begin_object().field("a", "1").key("b").begin_array();
  json.begin_object().end_object().integer(-7).null().boolean(false).strings({"p", "q"});
  json.end_array().key("c").begin_object().field("d", true).end_object().end_object();
  EXPECT_EQ(out, "x{\"a\":\"1\",\"b\":[{},-7,null,false,[\"p\",\"q\"]],\"c\":{\"d\":true}}")
      << "appends to what `out` held";
}

// field() writes a member in one go; it must give what key() then the value
// gives, in first and later places, for names short and long.
TEST(JsonWriterTest, FieldWritesAsKeyThenValue) {
  const std::string long_name(70, 'k');
  struct Case {
    std::string name;
    std::string text;
    const char* comment;
  } cases[] = {
      {"a", "", "empty value"},
      {"city", "\xE5\xB8\xB8\xE5\xB7\x9E \"q\"\n\xFF", "UTF-8, escapes and a bad byte in the value"},
      {std::string(58, 'n'), "v", "name that just fits with its comma, quotes and colon"},
      {std::string(59, 'n'), "v", "name one byte past that"},
      {long_name, "v", "name longer than the writer's piece"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::string one;
    std::string two;
    JsonWriter a(one);
    JsonWriter b(two);
    // a uses field in first and later places, top level and nested; b writes the same members with
    // key then the value.
    a.begin_object().field(c.name, c.text).field(c.name, true).key("o").begin_object().field(c.name, false);
    a.field(c.name, c.text).end_object().end_object();
    b.begin_object().key(c.name).string(c.text).key(c.name).boolean(true).key("o").begin_object();
    b.key(c.name).boolean(false).key(c.name).string(c.text).end_object().end_object();
    EXPECT_EQ(one, two);
    std::string value;
    append_json_string(c.text, value);
    const std::string quoted = "\"" + c.name + "\":";
    // The expected text is built by hand from the escaped value, so both writers are checked
    // against it and not just against each other.
    EXPECT_EQ(one, "{" + quoted + value + "," + quoted + "true,\"o\":{" + quoted + "false," + quoted + value + "}}");
  }
}

}  // namespace
}  // namespace chaxun::sites
