// ASCII case-insensitive tests and the two-hex-digit escape.
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun {
namespace {

TEST(Ascii, CaseIsIgnoredForAsciiLettersOnly) {
  struct Case {
    std::string_view s;
    std::string_view prefix;
    bool starts;
  };
  const Case cases[] = {
      {"HTTP://x", "http://", true},          // letters of either case match
      {"http:/", "http://", false},           // shorter than the prefix
      {"anything", "", true},                 // the empty prefix
      {"\xD6\xD0x", "\xD6\xD0", true},          // 中: bytes >= 0x80 match themselves
      {"\xF6\xF0x", "\xD6\xD0", false},         // and are never case-folded
      {"[x", "{x", false},                    // '[' and '{' are not letters
      {"@x", "`x", false},                    // nor are '@' and '`'
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " / " + std::string(c.prefix));
    EXPECT_EQ(starts_with_ignoring_case(c.s, c.prefix), c.starts);
  }
  EXPECT_TRUE(equals_ignoring_case("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equals_ignoring_case("a", "a "));
  EXPECT_TRUE(equals_ignoring_case("", ""));
}

TEST(Ascii, AllAsciiDigits) {
  EXPECT_TRUE(all_ascii_digits("0519"));
  EXPECT_TRUE(all_ascii_digits(""));               // nothing to refuse
  EXPECT_FALSE(all_ascii_digits("05 19"));
  EXPECT_FALSE(all_ascii_digits("£°"));     // full-width 0 in GBK
  EXPECT_FALSE(all_ascii_digits("/:"));           // the bytes around '0'..'9'
}

TEST(Ascii, HexEscapeWritesRejectedBytesAsMarkerAndTwoDigits) {
  const auto keep_letters = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  const auto keep_none = [](unsigned char) { return false; };
  EXPECT_EQ(hex_escape<std::string>("a b", '%', keep_letters), "a%20b");
  EXPECT_EQ(hex_escape<std::string>(std::string_view("\0\x0A\xD6", 3), '=', keep_none), "=00=0A=D6");
  EXPECT_EQ(hex_escape<std::string>("\x01\xAB", '\0', keep_none), "01AB");  // digits alone
  EXPECT_EQ(hex_escape<std::vector<std::uint8_t>>("z", '%', keep_none), (std::vector<std::uint8_t>{'%', '7', 'A'}));
  EXPECT_EQ(hex_escape<std::string>("", '%', keep_none), "");
}

}  // namespace
}  // namespace chaxun
