/*
 * Checks how responses are built. HTML escaping must leave multi-byte GBK intact. Pages and plain
 * text are labelled as GBK, and error bodies are bare text. JSON output has its invalid UTF-8
 * bytes replaced by U+FFFD.
 */
#include "service/common/responses.h"

#include <gtest/gtest.h>

namespace chaxun::sites {
namespace {

TEST(HtmlEscapeTest, Table) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"", "", "empty"},
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;", "markup characters"},
      {"class=tdc2>x</TD>", "class=tdc2&gt;x&lt;/TD&gt;", "data cannot forge a cell the lookups cut"},
      {"\xB2\xE9\xD1\xAF", "\xB2\xE9\xD1\xAF", "GBK stays whole"},                // 查询
      {"\x81<", "\x81&lt;", "a lead byte before < does not swallow it"},
      {std::string("a\0b", 3), std::string("a\0b", 3), "zero bytes are copied"},
      {"'", "'", "apostrophes are not needed inside our attributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(html_escape(c.in), c.out);
  }
}

TEST(ResponsesTest, PagesTextsAndErrors) {
  const Response page = html_page("T", "<p>\xD6\xD0</p>");  // 中
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=gbk");
  // The charset must appear inside the body as well as in the Content-Type.
  EXPECT_NE(page.body.find("charset=gbk"), std::string::npos);
  EXPECT_NE(page.body.find("<title>T</title>"), std::string::npos);
  EXPECT_NE(page.body.find("<p>\xD6\xD0</p>"), std::string::npos);

  const Response text = text_response("\xD6\xD0");
  EXPECT_EQ(text.content_type, "text/plain; charset=gbk");
  EXPECT_EQ(text.body, "\xD6\xD0");

  const Response error = error_response(404, "404 Not Found");
  EXPECT_EQ(error.status, 404);
  // The error body is the message plus a trailing newline.
  EXPECT_EQ(error.body, "404 Not Found\n");
}

TEST(ResponsesTest, JsonReplacesInvalidUtf8) {
  struct Case {
    std::string in;
    std::string out;
    const char* comment;
  } cases[] = {
      {"\xE4\xB8\xAD", "\"\xE4\xB8\xAD\"", "valid UTF-8 is written as it is"},
      {"a\xD6\xD0z", "\"a\xEF\xBF\xBD\xEF\xBF\xBDz\"", "GBK bytes by mistake become U+FFFD"},  // 中 in GBK
      {"\xE4\xB8", "\"\xEF\xBF\xBD\"", "a truncated sequence"},
      {std::string("\0", 1), "\"\\u0000\"", "a zero byte is escaped"},
      {"\"\\</", "\"\\\"\\\\</\"", "quotes and backslashes are escaped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const Response response = json_response(nlohmann::json{{"v", c.in}});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "application/json; charset=utf-8");
    // The JSON is written compactly, with no spaces, and the body ends with a newline.
    EXPECT_EQ(response.body, "{\"v\":" + c.out + "}\n");
  }
  // The optional second argument sets the status; the default is 200.
  EXPECT_EQ(json_response(nlohmann::json::object(), 400).status, 400);
}

}  // namespace
}  // namespace chaxun::sites
