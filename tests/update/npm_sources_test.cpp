#include "update/npm_sources.h"

#include <gtest/gtest.h>

namespace chaxun::data {
namespace {

TEST(NpmSources, ReadsTheDataScriptsList) {
  std::string error;
  const auto sources = parse_npm_sources(
      "\n  \"ip2region@2.3.0|1c57|data/ip2region.db:ip2region.db LICENSE:licenses/ip2region-LICENSE\"\n"
      "# a comment\n"
      "@scope/pkg@1.0.0|ab|x.dat:x.dat\n",
      error);
  ASSERT_TRUE(sources) << error;
  ASSERT_EQ(sources->size(), 2u);
  EXPECT_EQ((*sources)[0].package, "ip2region");
  EXPECT_EQ((*sources)[0].version, "2.3.0");
  ASSERT_EQ((*sources)[0].members.size(), 2u);
  EXPECT_EQ((*sources)[0].members[1].archive_path, "LICENSE");
  EXPECT_EQ((*sources)[0].members[1].installed_name, "licenses/ip2region-LICENSE");
  EXPECT_EQ((*sources)[1].package, "@scope/pkg");
}

TEST(NpmSources, BuiltInListParsesAndNamesFiles) {
  std::string error;
  const auto sources = parse_npm_sources(builtin_npm_sources_text(), error);
  ASSERT_TRUE(sources) << error;
  EXPECT_FALSE(sources->empty());
}

TEST(NpmSources, RefusesEntriesThatWouldWriteOutsideTheDataDirectory) {
  const char* bad[] = {
      "a@1|s|x:../etc/passwd",   // ".." in an installed name
      "a@1|s|x:/etc/passwd",     // an absolute installed name
      "a@1|s|x:licenses//y",     // an empty part
      "a@1|s|x:",                // no installed name
      "a@1|s|/abs:x",            // an absolute path in the package
      "a|s|x:y",                 // no version
      "a@1|s|",                  // no member
      "a@1|x:y",                 // a field missing
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::string error;
    EXPECT_FALSE(parse_npm_sources(line, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(CompareVersions, NumericPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"2026.9.16", "2026.4.15", 1},    // numbers, not text: 9 > 4
      {"2026.10.1", "2026.9.16", 1},    // 10 > 9 although "10" < "9" as text
      {"2.3.0", "2.3", 0},              // a missing part is 0
      {"2.3.0.1", "2.3.0", 1},          // a further part counts
      {"1.0.0-beta", "1.0.0", -1},      // a prerelease is below its release
      {"1.0.0+build5", "1.0.0", 0},     // build data is ignored
      {"01.2", "1.2", 0},               // leading zeros
      {"latest", "1.0", std::nullopt},  // not a version: nothing is newer
      {"1..2", "1.2", std::nullopt},    // an empty part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected);
  }
}

TEST(LatestRelease, ReadsTheRegistryDocument) {
  struct Case {
    const char* document;
    bool ok;
  };
  const Case cases[] = {
      // A full answer: the latest tag's tarball and its SHA-512.
      {R"({"dist-tags":{"latest":"2.0.0"},"versions":{"2.0.0":{"dist":{"tarball":"https://r/a.tgz","integrity":"sha1-x sha512-QUJD"}}}})", true},
      // Only a SHA-1: refused, nothing to check the tarball against.
      {R"({"dist-tags":{"latest":"2.0.0"},"versions":{"2.0.0":{"dist":{"tarball":"https://r/a.tgz","shasum":"ab","integrity":"sha1-x"}}}})", false},
      // A tarball that is not http(s).
      {R"({"dist-tags":{"latest":"2.0.0"},"versions":{"2.0.0":{"dist":{"tarball":"file:///etc/passwd","integrity":"sha512-QUJD"}}}})", false},
      // The latest tag names a version that is not listed.
      {R"({"dist-tags":{"latest":"3.0.0"},"versions":{"2.0.0":{"dist":{"tarball":"https://r/a.tgz","integrity":"sha512-QUJD"}}}})", false},
      // No latest tag.
      {R"({"versions":{}})", false},
      // Not JSON (a proxy's error page).
      {"<html>502</html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    std::string error;
    const auto release = parse_latest_release(c.document, error);
    ASSERT_EQ(release.has_value(), c.ok) << error;
    if (release) {
      EXPECT_EQ(release->version, "2.0.0");
      EXPECT_EQ(release->tarball, "https://r/a.tgz");
      EXPECT_EQ(release->integrity, "QUJD");
    }
  }
}

TEST(RegistryUrl, ScopedNamesAreOnePathSegment) {
  EXPECT_EQ(registry_document_url("https://registry.npmjs.org/", "ip2region"), "https://registry.npmjs.org/ip2region");
  EXPECT_EQ(registry_document_url("http://127.0.0.1:1", "@s/p"), "http://127.0.0.1:1/@s%2Fp");
}

TEST(VersionsFile, WrittenAndReadBack) {
  const std::vector<std::pair<std::string, std::string>> versions = {{"ip2region", "2.3.0"}, {"@s/p", "1.0.0-rc.1"}};
  EXPECT_EQ(parse_versions(format_versions(versions)), versions);
  EXPECT_TRUE(parse_versions("garbage\n a b c\n").empty());
}

}  // namespace
}  // namespace chaxun::data
