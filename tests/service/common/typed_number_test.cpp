/*
 * Checks the normalisation of numbers as users type them. fold_full_width maps full-width digits,
 * letters, plus sign and blank to ASCII from either UTF-8 or GBK input, leaving everything else
 * byte for byte. number_as_typed additionally drops blanks, tabs, dashes, dots and brackets, but
 * keeps other characters such as slashes and a trailing check letter.
 */
#include "service/common/typed_number.h"

#include <gtest/gtest.h>

#include <string>

namespace chaxun::sites {
namespace {

TEST(TypedNumberTest, FoldFullWidth) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"", "", "empty"},
      {"13912345678", "13912345678", "ASCII stays"},
      {"\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x99", "139", "UTF-8 full-width digits"},          // １３９
      {"\xA3\xB1\xA3\xB3\xA3\xB9", "139", "GBK full-width digits"},                          // １３９
      {"\xEF\xBC\x8B\xEF\xBC\x98\xEF\xBC\x96", "+86", "UTF-8 full-width plus"},             // ＋８６
      {"\xEF\xBD\x98\xEF\xBC\xB8", "xX", "UTF-8 full-width letters of both cases"},         // ｘＸ
      {"\xA3\xF8", "x", "GBK full-width lower-case x"},                                     // ｘ
      {"1\xE3\x80\x80" "2", "1 2", "UTF-8 full-width blank"},                               // 　
      {"1\xA1\xA1" "2", "1 2", "GBK full-width blank"},                                     // 　
      {"\xE4\xB8\xAD\xE5\x9B\xBD", "\xE4\xB8\xAD\xE5\x9B\xBD", "UTF-8 Chinese stays"},     // 中国
      {"\xD6\xD0\xB9\xFA", "\xD6\xD0\xB9\xFA", "GBK Chinese stays"},                         // 中国
      {"\xA3\xA4", "\xA3\xA4", "GBK yen sign is not a dollar"},                              // ￥
      {"\xB0\xA3\xB1", "\xB0\xA3\xB1", "a GBK trail byte A3 is not a lead"},                // 哀 then a lone byte
      {"\xA3", "\xA3", "a lone lead byte at the end is copied"},
      {"\xEF\xBC", "\xEF\xBC", "a cut UTF-8 sequence is copied (read as GBK)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(fold_full_width(c.in), c.out);
  }
}

TEST(TypedNumberTest, NumberAsTyped) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"139-1234-5678", "13912345678", "dashes"},
      {"139.1234.5678", "13912345678", "dots"},
      {"(+86) 139 1234 5678", "+8613912345678", "brackets, plus and blanks"},
      {"\xEF\xBC\x88\xEF\xBC\x8B\xEF\xBC\x98\xEF\xBC\x96\xEF\xBC\x89\xEF\xBC\x91\xEF\xBC\x93",
       "+8613", "full-width brackets fold, then go"},  // （＋８６）１３
      {"1\t3\xA1\xA1" "9", "139", "tab and GBK full-width blank"},
      {"139/1234", "139/1234", "a slash is not a separator"},
      {"11010119900307123x", "11010119900307123x", "the check letter stays as typed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(number_as_typed(c.in), c.out);
  }
}

}  // namespace
}  // namespace chaxun::sites
