// The lenient conversions the local service uses for data texts, and the test
// that tells a UTF-8 query from a GBK one.
#include "encoding/lossy_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace chaxun {
namespace {

TEST(LossyText, IsUtf8TellsUtf8FromGbk) {
  struct Case {
    const char* rule;
    std::string_view text;
    bool utf8;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ASCII", "0519", true},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},  // é 中 😀
      {"GBK text", "\xD6\xD0\xB9\xFA", false},                                      // 中国 in GBK
      {"overlong lead C0", "\xC0\x80", false},
      {"lead above F4", "\xF5\x80\x80\x80", false},
      {"sequence cut at the end", "\xE4\xB8", false},
      {"lone continuation byte", "\x80", false},
      {"lead followed by ASCII", "\xC3" "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(is_utf8(c.text), c.utf8);
  }
}

TEST(LossyText, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(utf8_to_gbk_lossy("\xE4\xB8\xAD\xF0\x9F\x98\x80x"), "\xD6\xD0?x");  // 中😀x
  EXPECT_EQ(gbk_to_utf8_lossy(std::string_view("\xD6\xD0\x81", 3)), "\xE4\xB8\xAD\xEF\xBF\xBD");  // 中, cut lead byte
}

}  // namespace
}  // namespace chaxun
