/*
 * Checks the data-integrity helpers. sha256_hex must match known digests. parse_manifest reads
 * sha256sum output into a map from relative name to lower-case hex digest and refuses malformed
 * lines with a message naming the line. While a DataVerification object is alive, MappedFile::open
 * hashes each file opened under its directory and refuses bytes that differ from the manifest. It
 * records which files were verified and which were unlisted.
 */
#include "service/common/data_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace chaxun::sites {
namespace {

const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
// The SHA-256 digest of empty input.
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(sha256_hex("abc"), kAbc);
  EXPECT_EQ(sha256_hex(""), kEmpty);
}

TEST(ManifestTest, ReadsSha256sumOutput) {
  std::string error;
  // Two blanks separate a text-mode line; a blank then '*' marks binary mode. In both cases the
  // name alone is the key.
  const auto manifest = parse_manifest(kAbc + "  a.db\n" + kEmpty + " *licenses/X-LICENSE\n", error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(manifest->size(), 2u);
  EXPECT_EQ(manifest->at("a.db"), kAbc);
  EXPECT_EQ(manifest->at("licenses/X-LICENSE"), kEmpty) << "binary-mode marker";

  std::string upper = kAbc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper-case hex is accepted and stored in lower case, and a last line without a line end still
  // counts.
  EXPECT_EQ(parse_manifest(upper + "  a.db", error)->at("a.db"), kAbc) << "upper case, no final line end";
  // Empty text gives an empty manifest, not an error.
  EXPECT_TRUE(parse_manifest("", error)->empty());

  struct Case {
    std::string text;
    const char* comment;
  } bad[] = {
      {kAbc + " a.db\n", "one blank only"},
      {kAbc.substr(1) + "  a.db\n", "63 digits"},
      {"g" + kAbc.substr(1) + "  a.db\n", "not hex"},
      {kAbc + "  \n", "no name"},
      {kAbc + "  a.db\n\n", "an empty line"},
      {kAbc + "  /etc/passwd\n", "an absolute name"},
      {kAbc + "  ../a.db\n", "a name outside the directory"},
      {kAbc + "  a\\\\b\n", "an escaped name"},
      {kAbc + "  a.db\n" + kEmpty + "  a.db\n", "a name twice"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.comment);
    EXPECT_FALSE(parse_manifest(c.text, error));
    // Every refusal message starts with "SHA256SUMS line ".
    EXPECT_EQ(error.rfind("SHA256SUMS line ", 0), 0u) << error;
  }
}

class DataVerificationTest : public test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    std::filesystem::create_directories(dir_ / "sub");
  }
};

TEST_F(DataVerificationTest, ChecksWhatIsLoadedAgainstTheManifest) {
  const std::string good = write("good.db", "abc");
  const std::string bad = write("bad.db", "abd");
  const std::string nested = write("sub/n.db", "abc");
  const std::string unlisted = write("extra.db", "x");
  // This file lies outside dir_, so it is outside the directory being verified.
  const std::string outside = (std::filesystem::temp_directory_path() / "chaxun_manifest_outside.db").string();
  std::ofstream(outside) << "x";
  const Manifest manifest = {{"good.db", kAbc}, {"bad.db", kAbc}, {"sub/n.db", kAbc}};

  std::string error;
  {
    // The directory is given with a trailing slash, and names must still come out relative to it.
    DataVerification verification(dir_.string() + "/", &manifest);
    EXPECT_TRUE(MappedFile::open(good, error)) << error;
    // sub/.. leads to the same file, which is listed only once among the verified names.
    EXPECT_TRUE(MappedFile::open((dir_ / "sub" / ".." / "good.db").string(), error)) << "the same file, twice";
    EXPECT_TRUE(MappedFile::open(nested, error)) << error;
    EXPECT_TRUE(MappedFile::open(unlisted, error)) << "a file the manifest does not list loads";
    EXPECT_TRUE(MappedFile::open(outside, error)) << "a file outside the data directory is not checked";

    // bad.db holds "abd" while the manifest expects the digest of "abc".
    EXPECT_FALSE(MappedFile::open(bad, error)) << "a file whose bytes differ";
    // The message starts with the path and names the digest expected.
    EXPECT_EQ(error.rfind(bad + ": SHA-256 ", 0), 0u) << error;
    EXPECT_NE(error.find(kAbc), std::string::npos) << "names the hash expected";

    // Only files that matched their manifest entry are listed, so bad.db is absent.
    EXPECT_EQ(verification.verified(), (std::vector<std::string>{"good.db", "sub/n.db"}));
    EXPECT_EQ(verification.unlisted(), (std::vector<std::string>{"extra.db"}));
  }
  // Once the verification object is gone, open no longer checks the hash.
  EXPECT_TRUE(MappedFile::open(bad, error)) << "no verification once it has ended";
  std::filesystem::remove(outside);
}

TEST_F(DataVerificationTest, WithoutAManifestFilesAreOnlyRecorded) {
  const std::string file = write("a.db", "abc");
  std::string error;
  // With no manifest, nothing can be verified, so every file opened under the directory is listed
  // as unlisted.
  DataVerification verification(dir_.string(), nullptr);
  EXPECT_TRUE(MappedFile::open(file, error)) << error;
  EXPECT_TRUE(verification.verified().empty());
  EXPECT_EQ(verification.unlisted(), (std::vector<std::string>{"a.db"}));
}

}  // namespace
}  // namespace chaxun::sites
