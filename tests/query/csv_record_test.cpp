/*
 * Checks the CSV helpers: CsvRecordSplitter cuts a byte stream into whole records whose bytes,
 * line ends included, come back unchanged, while split_csv_fields, csv_field_value and csv_quote
 * take one record's content apart and quote a value back. The records helper drives the splitter
 * as a streaming caller would. It offers the buffer, takes each complete record off its front and
 * appends more input only when the splitter needs it.
 */
#include "query/csv_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chaxun::query {
namespace {

// Every record of `text`, fed in pieces of `step` bytes.
std::vector<std::string> records(const std::string& text, std::size_t step) {
  std::vector<std::string> out;
  CsvRecordSplitter splitter;
  std::string buf;
  std::size_t fed = 0;
  while (true) {
    // Computed before the call, so next is told the input is over only once every byte has been
    // fed; only then may it hand back a final record that has no line end.
    const bool at_end = fed >= text.size();
    // A result of 0 means no whole record is at the front of buf yet. A result of n means the
    // first n bytes are one record.
    const std::size_t n = splitter.next(buf, at_end);
    if (n > 0) {
      out.push_back(buf.substr(0, n));
      buf.erase(0, n);
      continue;
    }
    // Stopping here needs next to have returned 0 with the input over, so the unfinished tail must
    // already have come out as a record.
    if (at_end) break;
    // substr stops at the end of text, so the last piece may be shorter than step, and fed can
    // then pass text.size().
    buf += text.substr(fed, step);
    fed += step;
  }
  return out;
}

TEST(CsvRecordTest, SplitsRecordsKeepingEveryByte) {
  struct Case {
    std::string text;
    std::vector<std::string> records;
    const char* comment;
  } cases[] = {
      {"a,b\nc,d\n", {"a,b\n", "c,d\n"}, "LF line ends"},
      {"a,b\r\nc,d\r\n", {"a,b\r\n", "c,d\r\n"}, "CRLF line ends"},
      {"a,b\nc,d", {"a,b\n", "c,d"}, "a last record without a line end"},
      {"\"x\ny\",b\nc\n", {"\"x\ny\",b\n", "c\n"}, "a line feed inside quotes"},
      {"\"x\r\ny\",\"q\"\"\n\"\r\nz\n", {"\"x\r\ny\",\"q\"\"\n\"\r\n", "z\n"}, "CRLF and a doubled quote inside quotes"},
      {"\xEF\xBB\xBF" "n,p\n1,2\n", {"\xEF\xBB\xBF" "n,p\n", "1,2\n"}, "a BOM stays with the first record"},
      {"a\"b,c\nd\n", {"a\"b,c\n", "d\n"}, "a quote inside an unquoted field is text"},
      {"\"open,x\ny\n", {"\"open,x\ny\n"}, "an unterminated quote runs to the end"},
      {"\n\n", {"\n", "\n"}, "empty records"},
      {"a\rb\n", {"a\rb\n"}, "a lone CR is text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // Steps of 1 and 3 cut the text inside CRLF pairs, the BOM and doubled quotes. The whole size
    // feeds everything at once, so each split must give the same records.
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, c.text.size()}) {
      EXPECT_EQ(records(c.text, step), c.records) << "pieces of " << step;
    }
  }
}

TEST(CsvRecordTest, FieldsAndValues) {
  struct Case {
    std::string content;
    std::vector<std::string> values;
    const char* comment;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}, "plain fields"},
      {"", {""}, "an empty record is one empty field"},
      {"a,,", {"a", "", ""}, "empty fields at the end"},
      {"\"x,y\",z", {"x,y", "z"}, "a comma inside quotes"},
      {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}, "doubled quotes"},
      {"\"a\r\nb\",c", {"a\r\nb", "c"}, "a line break inside quotes"},
      {"\"q\"tail,2", {"qtail", "2"}, "text after a closing quote is kept"},
      {" a , b ", {" a ", " b "}, "blanks are part of the value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::vector<std::string> values;
    // split_csv_fields gives each field raw, quotes included; csv_field_value then removes the
    // quoting.
    for (const std::string_view raw : split_csv_fields(c.content)) values.push_back(csv_field_value(raw));
    EXPECT_EQ(values, c.values);
  }
}

TEST(CsvRecordTest, QuotingRoundTrips) {
  for (const std::string value : {"plain", "", "a,b", "say \"hi\"", "two\nlines", "cr\r", "\xE5\x8C\x97"}) {
    SCOPED_TRACE(value);
    const std::string quoted = csv_quote(value);
    const auto fields = split_csv_fields(quoted);
    // A quoted value must come back as exactly one field, even when it holds a comma or a line
    // break.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(csv_field_value(fields[0]), value);
  }
  // A value that needs no quoting is returned as it is.
  EXPECT_EQ(csv_quote("plain"), "plain");
  EXPECT_EQ(split_line_end("a,b\r\n").line_end, "\r\n");
  EXPECT_EQ(split_line_end("a,b\n").content, "a,b");
  EXPECT_EQ(split_line_end("a,b").line_end, "");
}

}  // namespace
}  // namespace chaxun::query
