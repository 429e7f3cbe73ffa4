// The region-code table: known records of the real areacodes.csv, and small
// malformed files that must be refused with the file named.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "encoding/lossy_text.h"
#include "service/idcard/region_codes.h"
#include "tests/support/real_data.h"

namespace chaxun::sites {
namespace {

std::string u8(std::string_view gbk) { return gbk_to_utf8_lossy(gbk); }

class RealRegionCodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string path = test::real_data_file("areacodes.csv");
    if (path.empty()) return;
    std::string error;
    codes_ = new std::optional<RegionCodes>(RegionCodes::load(path, error));
    ASSERT_TRUE(codes_->has_value()) << error;
  }
  static void TearDownTestSuite() {
    delete codes_;
    codes_ = nullptr;
  }
  void SetUp() override {
    if (codes_ == nullptr) GTEST_SKIP() << "CHAXUN_DATA_DIR/areacodes.csv not available";
  }
  static const RegionCodes& codes() { return **codes_; }
  static std::optional<RegionCodes>* codes_;
};
std::optional<RegionCodes>* RealRegionCodes::codes_ = nullptr;

TEST_F(RealRegionCodes, CountsWhatThePublishedFileHolds) {
  EXPECT_EQ(codes().record_count(), 6823u);
  EXPECT_EQ(codes().code_count(), 6450u);
  EXPECT_EQ(codes().last_year(), 2024);
}

TEST_F(RealRegionCodes, NamesAsInForceAndPresentPlaces) {
  struct Case {
    const char* rule;
    std::uint32_t code;
    int year;
    std::string issued;               // GBK
    std::vector<std::uint32_t> now;   // present codes
    std::string first_now;            // GBK name of the first present place
  };
  const Case cases[] = {
      // A district never changed: itself, today too.
      {"unchanged", 110101, 1990, "\xB1\xB1\xBE\xA9\xCA\xD0 \xB6\xAB\xB3\xC7\xC7\xF8", {110101},
       "\xB1\xB1\xBE\xA9\xCA\xD0 \xB6\xAB\xB3\xC7\xC7\xF8"},  // 北京市 东城区
      // A county renamed as a district under a new code (梁平县 -> 梁平区, 2016).
      {"renamed", 500228, 1997, "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8", {500155},
       "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xC7\xF8"},  // 重庆市 梁平县 -> 重庆市 梁平区
      // Split in 1992 into three districts, merged again in 1997 under Chongqing, renamed in 1998:
      // every trail ends at 万州区, listed once.
      {"split, merged, renamed", 512221, 1985, "\xCB\xC4\xB4\xA8\xCA\xA1 \xCD\xF2\xCF\xD8\xB5\xD8\xC7\xF8 \xCD\xF2\xCF\xD8",
       {500101}, "\xD6\xD8\xC7\xEC\xCA\xD0 \xCD\xF2\xD6\xDD\xC7\xF8"},  // 四川省 万县地区 万县 -> 重庆市 万州区
      // A city renamed under its own code, which the file does not list as its
      // successor: 襄樊市 (1981-2010) is 襄阳市 today.
      {"renamed in place", 420600, 1990, "\xBA\xFE\xB1\xB1\xCA\xA1 \xCF\xE5\xB7\xAE\xCA\xD0", {420600},
       "\xBA\xFE\xB1\xB1\xCA\xA1 \xCF\xE5\xD1\xF4\xCA\xD0"},  // 湖北省 襄樊市 -> 湖北省 襄阳市
      // A year before the code existed gives its earliest record (500228 begins in 1997).
      {"nearest record", 500228, 1990, "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8", {500155},
       "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xC7\xF8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const RegionRecord* r = codes().in_force(c.code, c.year);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(codes().full_name(*r, c.year), u8(c.issued));
    std::vector<std::uint32_t> now;
    for (const RegionRecord* p : codes().present(*r, c.year)) now.push_back(p->code);
    EXPECT_EQ(now, c.now);
    const auto present = codes().present(*r, c.year);
    ASSERT_FALSE(present.empty());
    EXPECT_EQ(codes().full_name(*present.front(), codes().last_year()), u8(c.first_now));
  }
  EXPECT_EQ(codes().in_force(990101, 2000), nullptr);
  bool exact = true;
  ASSERT_NE(codes().in_force(500228, 1990, &exact), nullptr);
  EXPECT_FALSE(exact);
}

TEST_F(RealRegionCodes, RenamesAreFoundBothWays) {
  // 梁平县 under three codes: Sichuan's 万县地区 and 万县市, then Chongqing.
  std::vector<std::uint32_t> old_codes;
  for (const RegionRecord* r : codes().named(u8("\xC1\xBA\xC6\xBD\xCF\xD8"))) old_codes.push_back(r->code);
  EXPECT_EQ(old_codes, (std::vector<std::uint32_t>{500228, 511223, 512224}));
  const auto before = codes().predecessors(500155);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0]->code, 500228u);
}

// The file's header line, after a byte order mark, as areacodes.csv starts.
std::string file_header() {
  std::string header = "\xEF\xBB\xBF";
  for (const std::string_view column : RegionCodes::header()) header += std::string(column) + ",";
  header.back() = '\n';
  return header;
}

// Small files written by the test: each must be refused with its path named.
TEST(RegionCodesFile, MalformedFilesAreRefusedWithTheFileNamed) {
  const std::string header = file_header();
  const std::string county = u8("\xCF\xD8\xBC\xB6");  // 县级
  const std::string in_use = u8("\xD4\xDA\xD3\xC3");  // 在用
  const std::string good_row = "110101,A,B,C," + county + "," + in_use + ",1981,,\n";
  struct Case {
    const char* rule;
    std::string content;
    const char* says;  // a phrase of the error
  };
  const Case cases[] = {
      {"empty file", "", "empty file"},
      {"another file's header", "province,city,county,longitude,latitude,zipCode\n", "wrong header"},
      {"header only", header, "no data rows"},
      {"truncated in the last row", header + good_row + "110102,A,B", "fields instead of 9"},
      {"code of five digits", header + "11010,A,B,C," + county + "," + in_use + ",1981,,\n", "not six digits"},
      {"unknown level", header + "110101,A,B,C,x," + in_use + ",1981,,\n", "unknown level"},
      {"end year before the first", header + "110101,A,B,C," + county + "," + in_use + ",1990,1980,\n",
       "end year"},
      {"successor with a broken year", header + "110101,A,B,C," + county + "," + in_use + ",1981,,110102[20]\n",
       "successor"},
      {"quote never closed", header + "110101,\"A,B,C," + county + "," + in_use + ",1981,,\n", "not valid CSV"},
      {"zero byte", header + std::string("110101,A\0,B", 11), "zero byte"},
  };
  const auto dir = std::filesystem::temp_directory_path() / "chaxun_region_codes_test";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string path = (dir / "areacodes.csv").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    std::string error;
    EXPECT_FALSE(RegionCodes::load(path, error).has_value());
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

// Holders of one path share one table while any of them holds it; the file is
// read again once none does, and a refused file gives no table.
TEST(RegionCodesFile, SharedLoadKeepsOneCopyPerPath) {
  const std::string row = "," + u8("\xCF\xD8\xBC\xB6") + "," + u8("\xD4\xDA\xD3\xC3") + ",1981,,\n";  // 县级, 在用
  const auto dir = std::filesystem::temp_directory_path() / "chaxun_region_codes_shared_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "areacodes.csv").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file_header() << "110101,A,B,C" << row;
  std::string error;
  auto first = RegionCodes::load_shared(path, error);
  ASSERT_NE(first, nullptr) << error;
  // A second file under the same path is not read while the first table is held.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << file_header() << "110101,A,B,C" << row << "110102,A,B,D" << row;
  auto second = RegionCodes::load_shared(path, error);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->record_count(), 1u);
  first.reset();
  second.reset();
  // Released by all: the file as it is now.
  const auto fresh = RegionCodes::load_shared(path, error);
  ASSERT_NE(fresh, nullptr) << error;
  EXPECT_EQ(fresh->record_count(), 2u);

  const std::string broken = (dir / "broken.csv").string();
  std::ofstream(broken, std::ios::binary | std::ios::trunc) << file_header();
  EXPECT_EQ(RegionCodes::load_shared(broken, error), nullptr);
  EXPECT_NE(error.find(broken), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chaxun::sites
