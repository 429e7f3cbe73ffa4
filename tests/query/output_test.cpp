/*
 * Checks that answers are written in JSON Lines, CSV, TSV and aligned text. It also checks that
 * dotted --fields paths pick values out of each answer's JSON and that bytes a format cannot carry
 * are replaced or escaped. sample supplies three Items, each made of an input and an Answer. Every
 * test formats the Items with a FormatOptions value that holds a format, a field list and a colour
 * switch.
 */
#include "query/output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

namespace chaxun::query {
namespace {

// A found mobile number, an IP with a nested second reading, and a failure
// whose input holds a comma, a quote, a tab, a control byte and invalid UTF-8.
std::vector<Item> sample() {
  // The Answer members here are the kind, success, the summary, the error text and the answer's
  // JSON object. JSON Lines output copies that object's members, for example city.
  Answer mobile{QueryKind::kMobile, true, "\xE6\xB1\x9F\xE8\x8B\x8F \xE5\xB8\xB8\xE5\xB7\x9E", "",
                R"({"province":"江苏","city":"常州","found":true})"};
  Answer ip{QueryKind::kIp, true, "CN", "",
            R"({"country":"中国","isp":"电信","second":{"isp":"联通"},"lines":["a","b"],"results":[{"p":"1"},{"p":"2"}]})"};
  // A failed answer has no JSON object, yet its line must still carry kind, ok, error and input.
  Answer bad{QueryKind::kUnknown, false, "", "not a query", ""};
  return {{"13912345678", mobile}, {"1.2.3.4", ip}, {"a,\"b\"\t\x1b\xFF", bad}};
}

TEST(OutputTest, JsonLinesCarryTheAnswersObject) {
  FormatOptions options{Format::kJsonLines, {}, false};
  std::string out;
  format_items(sample(), options, out);
  std::vector<nlohmann::json> lines;
  // Each output line must end in '\n'. Any text after the last line feed would be skipped and so
  // would fail the count of 3 below.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));  // each line is valid JSON
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["kind"], "mobile");
  EXPECT_EQ(lines[0]["ok"], true);
  EXPECT_EQ(lines[0]["city"], "常州");
  EXPECT_EQ(lines[1]["second"]["isp"], "联通");
  EXPECT_EQ(lines[2]["ok"], false);
  EXPECT_EQ(lines[2]["error"], "not a query");
  // Tab and ESC come back as themselves after parsing, while the byte 0xFF is replaced by U+FFFD.
  EXPECT_EQ(lines[2]["input"], "a,\"b\"\t\x1b\xEF\xBF\xBD") << "invalid UTF-8 becomes U+FFFD";
}

TEST(OutputTest, FieldsPickAndOrderInEveryFormat) {
  // Dotted paths reach a nested object (second.isp) and an array of objects (results.p, joined as
  // "1; 2"). lines is an array of strings, and missing names nothing.
  const std::vector<std::string> fields = {"input", "ok", "second.isp", "results.p", "lines", "missing"};
  struct Case {
    Format format;
    std::string expected;
    const char* comment;
  } cases[] = {
      {Format::kCsv,
       "input,ok,second.isp,results.p,lines,missing\r\n13912345678,true,,,,\r\n1.2.3.4,true,联通,1; 2,a; b,\r\n"
       "\"a,\"\"b\"\"\t\x1b\xFF\",false,,,,\r\n",
       "CSV: quoted where needed, CRLF, nested and listed fields"},
      {Format::kTsv,
       "input\tok\tsecond.isp\tresults.p\tlines\tmissing\n13912345678\ttrue\t\t\t\t\n1.2.3.4\ttrue\t联通\t1; 2\ta; b\t\n"
       "a,\"b\"\\t\x1b\xFF\tfalse\t\t\t\t\n",
       "TSV: tab escaped"},
      {Format::kJsonLines,
       "{\"input\":\"13912345678\",\"ok\":true,\"second.isp\":\"\",\"results.p\":\"\",\"lines\":null,\"missing\":null}\n"
       "{\"input\":\"1.2.3.4\",\"ok\":true,\"second.isp\":\"联通\",\"results.p\":\"1; 2\",\"lines\":[\"a\",\"b\"],"
       "\"missing\":null}\n"
       "{\"input\":\"a,\\\"b\\\"\\t\\u001b\xEF\xBF\xBD\",\"ok\":false,\"second.isp\":\"\",\"results.p\":\"\","
       "\"lines\":null,\"missing\":null}\n",
       "JSON: top-level fields keep their JSON type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const FormatOptions options{c.format, fields, false};
    // CSV and TSV start with a header line, and JSON Lines expects none, so format_header must
    // give "" for it.
    std::string out = format_header(options);
    format_items(sample(), options, out);
    EXPECT_EQ(out, c.expected);
  }
}

// Look-up mode leaves the summary out when uses_summary says no: the output
// must then be the same without it, and must differ when it says yes.
TEST(OutputTest, SummaryIsNeededExactlyWhenWritten) {
  struct Case {
    Format format;
    std::vector<std::string> fields;
    const char* comment;
  } cases[] = {
      {Format::kJsonLines, {}, "JSON Lines' whole object holds no summary"},
      {Format::kJsonLines, {"input", "answer"}, "--fields naming answer writes it in JSON"},
      {Format::kJsonLines, {"input", "city"}, "--fields without answer does not"},
      {Format::kText, {}, "text's default columns show the answer"},
      {Format::kText, {"input", "kind"}, "text with --fields without answer does not"},
      {Format::kCsv, {}, "CSV's default fields hold the answer"},
      {Format::kTsv, {}, "TSV's default fields hold the answer"},
      {Format::kTsv, {"ok", "answer"}, "TSV with --fields naming answer"},
      {Format::kCsv, {"error", "province"}, "CSV with --fields without answer"},
  };
  // A copy of the sample whose summaries are empty: formatting it differs from the full sample
  // only where a summary is written.
  std::vector<Item> without = sample();
  for (Item& item : without) item.answer.summary.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const FormatOptions options{c.format, c.fields, false};
    std::string full;
    std::string bare;
    format_items(sample(), options, full);
    format_items(without, options, bare);
    // The output may change only when uses_summary is true. That lets look-up mode skip the
    // summary safely whenever it returns false.
    EXPECT_EQ(full != bare, uses_summary(options));
  }
}

TEST(OutputTest, TextAlignsColumnsAndIsSafeOnATerminal) {
  std::string out;
  // The input and kind columns are padded to their widest value plus two blanks. Widths are 11+2 =
  // 13 and 7+2 = 9. Tab and ESC are shown as '?', and 0xFF counts as one column.
  format_items(sample(), FormatOptions{Format::kText, {}, false}, out);
  EXPECT_EQ(out,
            "13912345678  mobile   \xE6\xB1\x9F\xE8\x8B\x8F \xE5\xB8\xB8\xE5\xB7\x9E\n"
            "1.2.3.4      ip       CN\n"
            "a,\"b\"??\xFF     unknown  not a query\n");
  std::string colored;
  format_items(sample(), FormatOptions{Format::kText, {}, true}, colored);
  // With colour on, an error text is wrapped in the red and reset sequences.
  EXPECT_NE(colored.find("\x1b[31mnot a query\x1b[0m"), std::string::npos);
  // Without colour, no ESC byte reaches the terminal, not even the one in the input.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // Each of the two CJK characters counts 2 columns and each ASCII letter 1: 2·2 + 2 = 6.
  EXPECT_EQ(display_width("\xE6\xB1\x9F\xE8\x8B\x8F" "ab"), 6u) << "CJK characters take two columns";
}

TEST(OutputTest, ParsesFormatsAndFieldLists) {
  EXPECT_EQ(parse_format("jsonl"), Format::kJsonLines);
  EXPECT_FALSE(parse_format("xml"));
  // A field list is split on commas; an empty item, an empty list or a blank inside a name is
  // refused.
  EXPECT_EQ(parse_fields("a,b.c"), (std::vector<std::string>{"a", "b.c"}));
  EXPECT_FALSE(parse_fields("a,,b"));
  EXPECT_FALSE(parse_fields(""));
  EXPECT_FALSE(parse_fields("a b"));
}

}  // namespace
}  // namespace chaxun::query
