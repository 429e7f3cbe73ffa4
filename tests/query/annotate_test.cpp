#include "query/annotate.h"

#include <gtest/gtest.h>

#include <string>

namespace chaxun::query {
namespace {

// Brackets name the kind and repeat the token, so a test sees exactly what
// was taken. A token ending in "0000" gets no answer.
std::string tag(TokenKind kind, std::string_view token) {
  if (token.ends_with("0000")) return {};
  const char* name = kind == TokenKind::kIp ? "ip" : kind == TokenKind::kMobile ? "m" : "id";
  return std::string(name) + ":" + std::string(token);
}

TEST(AnnotateTest, TakesTokensAndLeavesNearMisses) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"from 114.114.114.114 ok", "from 114.114.114.114 [ip:114.114.114.114] ok", "IPv4 between blanks"},
      {"114.114.114.114", "114.114.114.114 [ip:114.114.114.114]", "IPv4 at both ends of the stream"},
      {"ip=1.2.3.4:8080,", "ip=1.2.3.4 [ip:1.2.3.4]:8080,", "IPv4 before a port"},
      {"at 1.2.3.4.", "at 1.2.3.4 [ip:1.2.3.4].", "IPv4 ending a sentence"},
      {"v1.2.3.4.5", "v1.2.3.4.5", "a version string after a letter"},
      {"1.2.3.4.5", "1.2.3.4.5", "five dotted numbers"},
      {"x 192.168.1.256 y", "x 192.168.1.256 y", "a part above 255"},
      {"01.2.3.4", "01.2.3.4", "a leading zero"},
      {"1.2.3.4567", "1.2.3.4567", "a fourth part of four digits"},
      {"2024-01-02 12:30:45", "2024-01-02 12:30:45", "a date and a time"},
      {"12:30:45:678", "12:30:45:678", "a time with milliseconds"},
      {"on :: here", "on :: here", "'::' alone"},
      {"a::b c", "a::b c", "'::' between letters (code, not an address)"},
      {"mac 00:1a:2b:3c:4d:5e", "mac 00:1a:2b:3c:4d:5e", "a MAC address"},
      {"[2001:db8::1]:443", "[2001:db8::1 [ip:2001:db8::1]]:443", "IPv6 in brackets"},
      {"fe80::1.", "fe80::1 [ip:fe80::1].", "IPv6 ending a sentence"},
      {"::ffff:1.2.3.4 x", "::ffff:1.2.3.4 [ip:::ffff:1.2.3.4] x", "IPv4-mapped IPv6 is one token"},
      {"tel 13912345678.", "tel 13912345678 [m:13912345678].", "11-digit mobile"},
      {"+8613912345678", "+8613912345678 [m:+8613912345678]", "+86 joined"},
      {"(+86) 139 1234 5678", "(+86) 139 1234 5678 [m:(+86) 139 1234 5678]", "(+86) and blanks"},
      {"139-1234-5678;", "139-1234-5678 [m:139-1234-5678];", "dashed 3-4-4"},
      {"139-1234 5678", "139-1234 5678", "mixed separators"},
      {"139-1234-5678-9", "139-1234-5678-9", "a longer dashed number"},
      {"+1 13912345678", "+1 13912345678 [m:13912345678]", "after another code with a blank"},
      {"+113912345678", "+113912345678", "another country code joined"},
      {"id 139123456789", "id 139123456789", "12 digits"},
      {"1391234567812345678901", "1391234567812345678901", "a long digit run"},
      {"order13912345678", "order13912345678", "digits inside a word"},
      {"13912345678x", "13912345678x", "a letter after"},
      {"3.13912345678", "3.13912345678", "a decimal's fraction"},
      {"\xE7\x94\xB5\xE8\xAF\x9D" "13912345678", "\xE7\x94\xB5\xE8\xAF\x9D" "13912345678 [m:13912345678]",
       "right after Chinese text (电话)"},
      {"110101199003071233,", "110101199003071233 [id:110101199003071233],", "18-digit ID"},
      {"11010119900307123x", "11010119900307123x [id:11010119900307123x]", "ID with x"},
      {"110101900307123 ", "110101900307123 [id:110101900307123] ", "15-digit ID"},
      {"1101011990030712345", "1101011990030712345", "19 digits"},
      {"10.0.0.0000", "10.0.0.0000", "no answer, no bracket (and a four-digit part)"},
      {"13900000000", "13900000000", "an unanswered mobile is copied plainly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(annotate_all(c.in, tag), c.out);
  }
}

// The stream may arrive in any pieces: the output must not depend on where
// reads end, and bytes outside tokens (GBK, invalid UTF-8, zero bytes) pass.
TEST(AnnotateTest, OutputDoesNotDependOnHowTheStreamIsCut) {
  std::string text = "a 1.2.3.4 b\xB1\xB1\xBE\xA9\xFF\xFE";
  text += std::string("\0", 1);
  text += " +86 139-1234-5678\r\n2001:db8::8 110101199003071233 v1.2.3.4.5 12:30:45\n1.1.1.1";
  const std::string whole = annotate_all(text, tag);
  ASSERT_NE(whole.find("[ip:1.1.1.1]"), std::string::npos);
  for (std::size_t step = 1; step <= 7; ++step) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    Annotator annotator(tag);
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += step) annotator.feed(std::string_view(text).substr(i, step), out);
    annotator.finish(out);
    EXPECT_EQ(out, whole);
  }
}

// A line is written out as soon as its line feed arrives (tail -f), and a
// line of any length streams through with only a little held back.
TEST(AnnotateTest, CompleteLinesAreNotHeldAndLongLinesStream) {
  Annotator annotator(tag);
  std::string out;
  annotator.feed("x 1.2.3.4\n13912345678", out);
  EXPECT_EQ(out, "x 1.2.3.4 [ip:1.2.3.4]\n");
  annotator.feed("\n", out);
  EXPECT_EQ(out, "x 1.2.3.4 [ip:1.2.3.4]\n13912345678 [m:13912345678]\n");

  Annotator long_line(tag);
  std::string streamed;
  const std::string block(1 << 16, '7');
  for (int i = 0; i < 64; ++i) {
    long_line.feed(block, streamed);
    EXPECT_GE(streamed.size() + Annotator::kMaxLookahead, block.size() * static_cast<std::size_t>(i + 1));
  }
  long_line.finish(streamed);
  EXPECT_EQ(streamed, std::string(64 << 16, '7'));
}

// A batch cut after a byte no token holds, started with the bytes before it
// as context, annotates as the whole stream does.
TEST(AnnotateTest, CutsAfterCutBytesMatchTheWholeStream) {
  const std::string text = "q=1.2.3.4&n=13912345678&v=5.1.2.3.4&t=12:30:45&id=110101199003071233";
  const std::string whole = annotate_all(text, tag);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    if (!is_annotate_cut_byte(text[cut - 1])) continue;
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::string out = annotate_all(text.substr(0, cut), tag);
    Annotator rest(tag);
    rest.set_context(text.substr(0, cut));
    rest.feed(std::string_view(text).substr(cut), out);
    rest.finish(out);
    EXPECT_EQ(out, whole);
  }
}

}  // namespace
}  // namespace chaxun::query
