/*
 * Checks the UTF-8 walkers, which never fail on bad input. A stray continuation byte joins the
 * character before it; at the start of the text, such bytes form a character of their own. A cut
 * character at the end is kept whole, and each GBK byte counts as one character.
 */
#include "service/common/utf8_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chaxun::sites {
namespace {

// Every walker over one table: the characters each text splits into, and the
// count, starts and prefixes that follow from them.
TEST(Utf8CharactersTest, SplitCountAndCutAgree) {
  struct Case {
    std::string text;
    std::vector<std::string> characters;
    const char* comment;
  } cases[] = {
      {"", {}, "empty: no character"},
      {"0519", {"0", "5", "1", "9"}, "ASCII: one byte each"},
      {"1\xE4\xB8\xAD" "2", {"1", "\xE4\xB8\xAD", "2"}, "a three-byte character counts once"},  // 1中2
      {"\xEF\xBC\x91\xEF\xBC\x92", {"\xEF\xBC\x91", "\xEF\xBC\x92"}, "full-width digits count once each"},  // １２
      {"\xC3\xA9\xF0\x9F\x98\x80", {"\xC3\xA9", "\xF0\x9F\x98\x80"}, "two- and four-byte characters"},  // é😀
      {"\x80\xBF" "a", {"\x80\xBF", "a"}, "stray continuation bytes at the start make one character"},
      {"a\x80", {"a\x80"}, "a stray continuation byte joins the character before it"},
      {"a\xE4\xB8", {"a", "\xE4\xB8"}, "a cut character at the end is kept, nothing read past it"},
      {"\xD6\xD0", {"\xD6", "\xD0"}, "GBK bytes are no continuation bytes: one each"},  // 中 in GBK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const std::vector<std::string_view> split = utf8_characters(c.text);
    EXPECT_EQ(std::vector<std::string>(split.begin(), split.end()), c.characters);
    EXPECT_EQ(utf8_length(c.text), c.characters.size());
    std::vector<std::size_t> starts;
    std::string prefix;
    // The loop runs one past the last character, so starts ends with the text's byte length. For
    // "1中2" the starts are 0, 1, 4 and 5.
    for (std::size_t i = 0; i <= c.characters.size(); ++i) {
      starts.push_back(prefix.size());
      EXPECT_EQ(utf8_prefix(c.text, i), prefix) << "first " << i;
      if (i < c.characters.size()) prefix += c.characters[i];
    }
    EXPECT_EQ(utf8_character_starts(c.text), starts);
    // Asking for more characters than exist returns the whole text instead of failing.
    EXPECT_EQ(utf8_prefix(c.text, c.characters.size() + 5), c.text) << "more than there are: the whole text";
  }
}

}  // namespace
}  // namespace chaxun::sites
