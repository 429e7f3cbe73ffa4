// Loading a data set: the kinds' files checked against SHA256SUMS.
#include "service/server/data_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service/common/data_manifest.h"
#include "service/common/mapped_file.h"
#include "service/common/responses.h"
#include "tests/support/scratch_dir.h"

namespace chaxun::sites {
namespace {

// A kind whose data is DIR/fake.db (missing: not installed), reporting its
// bytes.
class FileKind final : public Kind {
 public:
  // Keeps the bytes it was built with and gives them back in both its report line and its answer,
  // so a test can read from report().front() what the loader found in fake.db.
  explicit FileKind(std::string content) : content_(std::move(content)) {}
  std::vector<std::string> report() const override { return {"fake.db: " + content_}; }
  std::vector<Route> routes() const override { return {{"GET", "/fake"}}; }
  Response answer(const Request&) const override { return text_response(content_); }

 private:
  std::string content_;
};

// Loader handed to load_data_set. A missing file is not an error: it yields a kind reporting "not
// installed". A file that exists but cannot be mapped returns nullptr and leaves the message to
// MappedFile::open. Otherwise the whole mapped range, offset 0 to size(), is copied into the
// kind's string.
std::unique_ptr<Kind> load_file_kind(const std::string& data_dir, std::string& error) {
  const std::string path = data_dir + "/fake.db";
  if (!file_exists(path)) return std::make_unique<FileKind>("not installed");
  const auto file = MappedFile::open(path, error);
  if (!file) return nullptr;
  return std::make_unique<FileKind>(std::string(*file->view().bytes(0, file->size())));
}

class DataSetTest : public test::ScratchDirTest {};

// The first report line is the kind's own, and the last is the loader's verification summary, so
// each case pins both ends of report().
TEST_F(DataSetTest, ReportsHowTheDataWasVerified) {
  const std::string abc = sha256_hex("abc");
  struct Case {
    bool with_file;
    std::string manifest;  // "-": none
    bool verify;
    const char* last_report_line;
    const char* comment;
  } cases[] = {
      {true, abc + "  fake.db\n", true, "SHA256SUMS: 1 data files verified", "the manifest lists the file"},
      {true, abc + "  other.db\n", true, "fake.db: not listed in SHA256SUMS, not verified", "the manifest does not"},
      {true, "-", true, "data files not verified: no SHA256SUMS in the data directory", "no manifest"},
      {true, sha256_hex("x") + "  fake.db\n", false, "data files not verified (--no-verify)",
       "a mismatch that is not looked at"},
      {false, abc + "  fake.db\n", true, "SHA256SUMS: 0 data files verified", "a listed file not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // The directory is emptied and recreated for each case, so that a fake.db or SHA256SUMS
    // written by an earlier case cannot reach the next one.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (c.with_file) write("fake.db", "abc");
    if (c.manifest != "-") write("SHA256SUMS", c.manifest);
    std::string error;
    const auto router = load_data_set(dir_.string(), {load_file_kind}, c.verify, error);
    ASSERT_TRUE(router) << error;
    // With the file present, its content "abc" is copied into the kind, giving "fake.db: abc".
    // Without it, the loader falls back to the "not installed" kind.
    EXPECT_EQ(router->report().front(), c.with_file ? "fake.db: abc" : "fake.db: not installed");
    EXPECT_EQ(router->report().back(), c.last_report_line);
  }
}

// The three steps run in order on one directory. The file stays "abd" throughout, so the third
// step also checks that --no-verify skips the file check as well as the manifest check.
TEST_F(DataSetTest, RefusesAFileThatDiffersAndABadManifest) {
  write("fake.db", "abd");
  write("SHA256SUMS", sha256_hex("abc") + "  fake.db\n");
  std::string error;
  EXPECT_FALSE(load_data_set(dir_.string(), {load_file_kind}, true, error));
  // rfind(..., 0) == 0 requires the error to begin with the file's path followed by the SHA-256 of
  // its actual content "abd", not the listed "abc".
  EXPECT_EQ(error.rfind(dir_.string() + "/fake.db: SHA-256 " + sha256_hex("abd"), 0), 0u) << error;

  write("SHA256SUMS", "not a manifest\n");
  EXPECT_FALSE(load_data_set(dir_.string(), {load_file_kind}, true, error));
  EXPECT_NE(error.find("SHA256SUMS line 1"), std::string::npos) << error;

  // The same unparsable manifest and differing file are both accepted once verification is off.
  EXPECT_TRUE(load_data_set(dir_.string(), {load_file_kind}, false, error)) << "--no-verify reads neither";
}

}  // namespace
}  // namespace chaxun::sites
