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
  std::string out = "x";
  JsonWriter json(out);
  json.begin_object().field("a", "1").key("b").begin_array();
  json.begin_object().end_object().integer(-7).null().boolean(false).strings({"p", "q"});
  json.end_array().key("c").begin_object().field("d", true).end_object().end_object();
  EXPECT_EQ(out, "x{\"a\":\"1\",\"b\":[{},-7,null,false,[\"p\",\"q\"]],\"c\":{\"d\":true}}")
      << "appends to what `out` held";
}

}  // namespace
}  // namespace chaxun::sites
