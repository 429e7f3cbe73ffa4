// chaxun-query run as a program on small files written here: exit statuses,
// where messages go, missing and corrupt data, order under --jobs, bytes kept
// in annotate and CSV modes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/real_data.h"

namespace chaxun::query {
namespace {

namespace fs = std::filesystem;

// Runs the program through std::system with standard input, output and error redirected to files
// in a directory of its own. Outcome collects the exit status and both streams. SetUp makes the
// directory and an empty-data directory for --data, and TearDown removes both, so each test starts
// with no data files unless it writes some. run can be called many times in one test; each call
// rewrites the stdin, stdout and stderr files.
struct Outcome {
  // Stays -1 when the program did not exit normally, for example when a signal killed it.
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of separate test runs apart.
    dir_ = fs::temp_directory_path() / ("chaxun_query_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "empty-data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    // Binary mode writes CR, LF and zero bytes exactly as given.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the program with `args` (shell words) and `input` on standard input.
  Outcome run(const std::string& args, const std::string& input = "") const {
    write("stdin", input);
    // The command runs under the shell, so args are split into words there, while the program and
    // file paths are single-quoted. NO_COLOR is set to empty for this one command.
    const std::string command = "NO_COLOR= '" + std::string(CHAXUN_QUERY_PROGRAM) + "' " + args + " < '" +
                                path("stdin") + "' > '" + path("stdout") + "' 2> '" + path("stderr") + "'";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is meaningful only when WIFEXITED holds.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(path("stdout")), read(path("stderr"))};
  }

  std::string no_data() const { return "--data '" + path("empty-data") + "'"; }

  fs::path dir_;
};

TEST_F(ProgramTest, ExitStatusesAndMessagesOnStandardErrorOnly) {
  struct Case {
    std::string args;
    std::string input;
    int status;
    bool output;           // something on standard output
    const char* in_error;  // text expected on standard error ("" for nothing)
    const char* comment;
  } cases[] = {
      {"--help", "", 0, true, "", "help"},
      {"--version", "", 0, true, "", "version"},
      {"--bogus", "", 2, false, "Try 'chaxun-query --help'", "unknown option"},
      {"--kind phone 1", "", 2, false, "--kind phone", "bad value"},
      {"--input '/nonexistent/q.txt'", "", 2, false, "cannot open /nonexistent/q.txt", "unreadable input"},
      {no_data() + " 13912345678", "", 1, true, "phone2region.zdb is not installed (scripts/data installs it)",
       "missing data: the file and the command that installs it"},
      {no_data() + " --kind idcard", "110101199003071233\n", 1, true, "areacodes.csv is not installed",
       "missing data from standard input"},
      {no_data() + " foo", "", 1, true, "", "an unknown query answers why, status 1"},
      {no_data() + " --format json ''", "", 1, true, "", "an empty query"},
      {no_data() + " --annotate", "no tokens here\n", 0, true, "", "annotate without tokens needs no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(!o.out.empty(), c.output) << o.out;
    // An empty in_error means standard error is not checked for that case.
    if (*c.in_error != '\0') {
      EXPECT_NE(o.err.find(c.in_error), std::string::npos) << o.err;
    }
    // A run that exits 0 must write nothing to standard error.
    if (c.status == 0) {
      EXPECT_EQ(o.err, "");
    }
  }
}

TEST_F(ProgramTest, ACorruptDataFileStopsWithItsName) {
  fs::create_directories(dir_ / "bad-data");
  // 100 bytes of 0x07 stand where the IP data file should be. Opening it must fail with status 2,
  // and the message must name the file.
  write("bad-data/qqwry.ipdb", std::string(100, '\x07'));
  const Outcome o = run("--data '" + path("bad-data") + "' 114.114.114.114");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("qqwry.ipdb"), std::string::npos) << o.err;
}

// Every input line gives exactly one output line, in order, whatever the
// number of jobs: empty lines, CRLF and a last line without a line end too.
TEST_F(ProgramTest, OneResultPerLineInInputOrderUnderJobs) {
  std::string input;
  std::string expected;
  // Every 1000th query is empty, starting with the first, and every 7th line ends in CRLF. The
  // expected output uses LF only.
  for (int i = 0; i < 30000; ++i) {
    const std::string query = i % 1000 == 0 ? "" : "q" + std::to_string(i);
    input += query + (i % 7 == 0 ? "\r\n" : "\n");
    expected += query + "\n";
  }
  // The last line has no line end, yet it must still get one result line ending in '\n'.
  input += "last";
  expected += "last\n";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    const Outcome o = run(no_data() + " --format tsv --fields input --jobs " + jobs, input);
    EXPECT_EQ(o.status, 1) << "q... answers nothing";
    EXPECT_EQ(o.out, "input\n" + expected);
  }
  // A byte order mark is no part of the first query.
  const Outcome bom = run(no_data() + " --format tsv --fields input,kind", "\xEF\xBB\xBF" "0519\n");
  // The BOM is dropped, so 0519 is read as an area code.
  EXPECT_EQ(bom.out, "input\tkind\n0519\tarea-code\n");
}

TEST_F(ProgramTest, AnnotateKeepsEveryOtherByte) {
  std::string text = "GBK \xB1\xB1\xBE\xA9, bad UTF-8 \xFF\xC3, zero ";
  text += std::string("\0", 1);
  // The input mixes GBK bytes, invalid UTF-8, a zero byte, a version string, a date, a long run of
  // digits, CRLF, a 200000-byte line and a last line without a line end.
  text += ", v1.2.3.4.5, 2024-01-02 12:30:45, 1391234567812345678\r\n" + std::string(200000, 'x') + "\nend";
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    const Outcome o = run(no_data() + " --annotate --jobs " + jobs, text);
    EXPECT_EQ(o.status, 0) << o.err;
    // EXPECT_TRUE keeps a failure from printing both long strings; with no tokens answered, the
    // output must equal the input byte for byte.
    EXPECT_TRUE(o.out == text) << "output differs from input";
  }
}

TEST_F(ProgramTest, CsvGetsColumnsAppendedAndKeepsItsBytes) {
  // The CSV holds a BOM, a quoted header name, a field with a comma and doubled quotes, a field
  // spanning two lines, a record too short to have the column, and a last record with no line end.
  const std::string csv =
      "\xEF\xBB\xBF" "name,\"phone\"\r\n"
      "\"Li, \"\"Lei\"\"\",foo\r\n"
      "\"two\nlines\",\r\n"
      "short\r\n"
      "x,bar";
  const Outcome o = run(no_data() + " --csv --column phone --fields input,kind", csv);
  EXPECT_EQ(o.status, 1);
  // Each record keeps its bytes and line end, and the input and kind columns are appended. An
  // empty phone field gives kind empty, while the short record gives an empty input and kind
  // unknown.
  EXPECT_EQ(o.out,
            "\xEF\xBB\xBF" "name,\"phone\",input,kind\r\n"
            "\"Li, \"\"Lei\"\"\",foo,foo,unknown\r\n"
            "\"two\nlines\",,,empty\r\n"
            "short,,unknown\r\n"
            "x,bar,bar,unknown");
  // A column given by number counts from 1. An appended value that needs quoting is quoted, and LF
  // line ends are kept.
  const Outcome by_number = run(no_data() + " --csv --column 2 --fields input", "a,b\nc,\"d,e\"\n");
  EXPECT_EQ(by_number.out, "a,b,b\nc,\"d,e\",\"d,e\"\n");
  // A column name absent from the header gives status 2.
  EXPECT_EQ(run(no_data() + " --csv --column nosuch", "a,b\n").status, 2);
}

TEST_F(ProgramTest, AnswersWithTheRealData) {
  // An empty result means the real data files are not available, and the test is skipped.
  const std::string data = test::real_data_dir({"qqwry.ipdb", "phone2region.zdb", "areacodes.csv"});
  if (data.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR with the IP, phone and region data is not set";
  const std::string args = "--data '" + data + "' ";
  const Outcome lookup = run(args + "13912345678 114.114.114.114 110101199003071233");
  EXPECT_EQ(lookup.status, 0) << lookup.err;
  EXPECT_NE(lookup.out.find("江苏 常州"), std::string::npos) << lookup.out;
  // The birth date comes from digits 7 to 14 of the ID number, 19900307.
  EXPECT_NE(lookup.out.find("男 1990-03-07"), std::string::npos) << lookup.out;

  const Outcome annotated = run(args + "--annotate", "from 114.114.114.114 tel +86 139-1234-5678\n");
  EXPECT_EQ(annotated.status, 0) << annotated.err;
  // rfind at position 0 checks that the output starts with this text.
  EXPECT_EQ(annotated.out.rfind("from 114.114.114.114 [中国 江苏 南京", 0), 0u) << annotated.out;
  EXPECT_NE(annotated.out.find("139-1234-5678 [江苏 常州 中国移动]\n"), std::string::npos) << annotated.out;
}

}  // namespace
}  // namespace chaxun::query
