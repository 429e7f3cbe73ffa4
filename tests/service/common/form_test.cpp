/*
 * Checks percent_decode and form_value on application/x-www-form-urlencoded text. Escapes of
 * either case and '+' are decoded, and a malformed escape is kept as literal text. form_value
 * splits the fields on '&' and takes the first field whose decoded name matches exactly, with its
 * value decoded.
 */
#include "service/common/form.h"

#include <gtest/gtest.h>

namespace chaxun::sites {
namespace {

TEST(PercentDecodeTest, Table) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"", "", "empty"},
      {"abc", "abc", "plain bytes stay"},
      {"%41%62", "Ab", "escapes of either case"},
      {"%b2%E9", "\xB2\xE9", "escapes of GBK bytes"},  // 查
      {"a+b", "a b", "plus is a blank"},
      {"%2B", "+", "an escaped plus stays a plus"},
      {"%00x", std::string("\0x", 2), "an escaped zero byte is kept"},
      {"%", "%", "a lone percent is kept"},
      {"%4", "%4", "one hex digit at the end"},
      {"%4G", "%4G", "a non-hex second digit"},
      {"%%41", "%A", "a percent before an escape"},
      {"100%", "100%", "a percent at the very end"},
      {"%41%", "A%", "an escape then a lone percent"},
      {"\xFF\x80", "\xFF\x80", "raw high bytes stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(percent_decode(c.in), c.out);
  }
}

TEST(FormValueTest, Table) {
  struct Case {
    std::string fields;
    std::string name;
    std::optional<std::string> value;
    const char* comment;
  } cases[] = {
      {"a=1&b=2", "b", "2", "a later field"},
      {"a=1&a=2", "a", "1", "the first of two"},
      {"a=1", "b", std::nullopt, "absent"},
      {"", "a", std::nullopt, "no fields"},
      {"a", "a", "", "a field without ="},
      {"a=", "a", "", "an empty value"},
      {"&&a=1&", "a", "1", "empty fields around"},
      {"a=x=y", "a", "x=y", "the value keeps later ="},
      {"%61=1", "a", "1", "the name is decoded before comparing"},
      {"A=1", "a", std::nullopt, "names are case-sensitive"},
      {"mobile=139+1234%00", "mobile", std::string("139 1234\0", 9), "the value is decoded, zero byte kept"},
      {"=5", "", "5", "an empty name"},
      {"ab=1", "a", std::nullopt, "no prefix matching"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(form_value(c.fields, c.name), c.value);
  }
}

}  // namespace
}  // namespace chaxun::sites
