#include "query/command_line.h"

#include <gtest/gtest.h>

namespace chaxun::query {
namespace {

std::optional<CommandLine> parse(std::vector<std::string> args, std::string& error, std::string_view env = "") {
  return parse_command_line(args, env, "/default", error);
}

TEST(CommandLineTest, ReadsOptionsInTheGnuStyle) {
  std::string error;
  auto line = parse({"--kind=ip", "-f", "csv", "--fields", "input,isp", "-j4", "--data", "/d", "--", "-x", "1.2.3.4"},
                    error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->kind, QueryKind::kIp);
  EXPECT_EQ(line->format, Format::kCsv);
  EXPECT_EQ(line->fields, (std::vector<std::string>{"input", "isp"}));
  EXPECT_EQ(line->jobs, 4);
  EXPECT_EQ(line->data_dir, "/d");
  EXPECT_EQ(line->queries, (std::vector<std::string>{"-x", "1.2.3.4"})) << "after --, options are queries";

  line = parse({}, error, "/env");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->data_dir, "/env") << "CHAXUN_DATA_DIR when --data is not given";
  line = parse({}, error);
  EXPECT_EQ(line->data_dir, "/default");

  line = parse({"--csv", "--column", "phone"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->header) << "a column name implies a header record";
  line = parse({"--help", "--bogus-after-help-is-still-checked"}, error);
  EXPECT_FALSE(line);
  line = parse({"--version"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->mode, CommandLine::Mode::kVersion);
}

TEST(CommandLineTest, RefusesWhatDoesNotGoTogether) {
  struct Case {
    std::vector<std::string> args;
    const char* comment;
  } cases[] = {
      {{"--frobnicate"}, "an unknown option"},
      {{"-z"}, "an unknown short option"},
      {{"--kind"}, "a missing value"},
      {{"--kind", "phone"}, "an unknown kind"},
      {{"--format", "xml"}, "an unknown format"},
      {{"--jobs", "0"}, "no jobs"},
      {{"--jobs", "x"}, "jobs not a number"},
      {{"--jobs", "+3"}, "jobs with a sign"},
      {{"--resolve=yes"}, "a flag with a value"},
      {{"-f", "csv", "--format", "tsv"}, "an option twice"},
      {{"--annotate", "1.2.3.4"}, "queries with --annotate"},
      {{"--csv"}, "--csv without --column"},
      {{"--column", "2"}, "--column without --csv"},
      {{"--csv", "--column", "0"}, "columns count from 1"},
      {{"--annotate", "--csv", "--column", "1"}, "two modes"},
      {{"--annotate", "--fields", "isp"}, "--fields with --annotate"},
      {{"--input", "f", "13912345678"}, "queries and --input"},
      {{"--color", "sometimes"}, "an unknown colour setting"},
      {{"--data", ""}, "an empty data directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::string error;
    EXPECT_FALSE(parse(c.args, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string help = help_text("/default");
  for (const char* option : {"--kind", "--format", "--fields", "--resolve", "--annotate", "--line-buffered", "--csv",
                             "--column", "--header", "--input", "--jobs", "--color", "--data", "--help", "--version",
                             "CHAXUN_DATA_DIR", "/default", "Exit status"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.rfind("Usage: chaxun-query ", 0), 0u);
}

}  // namespace
}  // namespace chaxun::query
