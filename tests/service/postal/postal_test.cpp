// The postal kind: the cleaned postal-code file, the lines the window shows
// after the program's own cutting of both pages, the kind without data, with
// corrupt data and under hostile queries.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "encoding/lossy_text.h"
#include "lookups/pages/postal.h"
#include "lookups/site_contract.h"
#include "service/postal/postal_codes.h"
#include "service/postal/postal_kind.h"
#include "service/postal/postal_page.h"
#include "tests/support/box_texts.h"
#include "tests/support/real_data.h"
#include "text/ascii.h"

namespace chaxun::sites {
namespace {

namespace s = chaxun::site;

// The one line the display box shows of a search page.
std::string search_line(const std::string& page) { return test::box_texts(postal_search_writes(page)).display; }

// The rows the display box shows of a list page, each written with its line
// break; none when the list's end marker is missing.
std::vector<std::string> list_rows(const std::string& page) {
  std::vector<std::string> rows = test::box_lines(test::box_texts(postal_rows_writes(page)).display);
  EXPECT_EQ(rows.back(), "") << "the last row without its line break";
  rows.pop_back();
  return rows;
}

// Every byte of a GBK text percent-encoded, as the program sends postal
// values; zero bytes too, so that hostile queries can carry them.
std::string encode_all(std::string_view gbk) {
  return hex_escape<std::string>(gbk, '%', [](unsigned char) { return false; });
}

Request search(std::string_view gbk_input) {
  return {"GET", std::string(s::kPostalSearchPath), "area=" + encode_all(gbk_input) + "&action=area2zip", "", ""};
}

// The two- or three-word form body the program posts.
Request form(const std::vector<std::string>& words) {
  std::string body = std::string(s::kPostalRegionPrefix) + encode_all(words.at(0));
  if (words.size() == 3) body += std::string(s::kPostalCityPart);
  body += std::string(s::kPostalCountyPrefix) + encode_all(words.at(1));
  if (words.size() == 3) body += std::string(s::kPostalAddressPrefix) + encode_all(words[2]);
  return {"POST", std::string(s::kPostalFormPath), "", body, ""};
}

const std::string kChongqing = "\xD6\xD8\xC7\xEC\xCA\xD0";     // 重庆市
const std::string kLiangpingXian = "\xC1\xBA\xC6\xBD\xCF\xD8";  // 梁平县
const std::string kLiangpingQu = "\xC1\xBA\xC6\xBD\xC7\xF8";    // 梁平区
// 重庆市 梁平县（2016年起为梁平区）
const std::string kLiangping = "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8\xA3\xA8" "2016\xC4\xEA\xC6\xF0\xCE\xAA"
                               "\xC1\xBA\xC6\xBD\xC7\xF8\xA3\xA9";
const std::string kColon = "\xA3\xBA";  // ：

class PostalPages : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = test::real_data_dir({"region-zip.csv"});
    if (dir.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/region-zip.csv not available";
    std::string error;
    kind_ = load_postal_kind(dir, error);
    ASSERT_NE(kind_, nullptr) << error;
  }
  std::unique_ptr<Kind> kind_;
};

TEST_F(PostalPages, ReportCountsTheCleanedFile) {
  const auto report = kind_->report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_NE(report[0].find("3076 county-level postal codes"), std::string::npos) << report[0];
  EXPECT_NE(report[0].find("3178 rows read; 23 dropped as malformed, 33 outside their province's postal range, "
                           "2 administrative codes, 44 duplicates"),
            std::string::npos)
      << report[0];
  EXPECT_NE(report[1].find(gbk_to_utf8_lossy("\"890\xD6\xC1" "896\"")), std::string::npos);  // "890至896"
  EXPECT_NE(report[1].find("code 617000 is outside the province's postal range (青海省 西宁市 城东区)"), std::string::npos);
  EXPECT_NE(report[1].find("code 340202 is the place's administrative division code (安徽省 芜湖市 镜湖区)"),
            std::string::npos);
}

TEST_F(PostalPages, SearchPageShowsOneLine) {
  struct Case {
    const char* rule;
    std::string input;     // GBK, as typed
    std::string expected;  // GBK, as the window shows it
  };
  const Case cases[] = {
      // A code: the places it serves, with the county's present name.
      {"by code", "405200", "\xD3\xCA\xB1\xE0" "405200" + kColon + kLiangping},
      // The input box's own sample, sent whole as one search text.
      {"sample", kChongqing + " " + kLiangpingXian, kLiangping + kColon + "405200"},
      // The present name finds the 2019 record under the old one.
      {"renamed", kLiangpingQu, kLiangping + kColon + "405200"},
      // Without its suffix.
      {"no suffix", "\xC1\xBA\xC6\xBD", kLiangping + kColon + "405200"},  // 梁平
      // Nothing found is said, no code invented.
      {"unknown place", "\xBB\xF0\xD0\xC7",                                // 火星
       "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xA1\xB0\xBB\xF0\xD0\xC7\xA1\xB1\xB5\xC4\xD3\xCA\xB1\xE0"},  // 没有找到“火星”的邮编
      {"unknown code", "123456", "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xA1\xB0" "123456\xA1\xB1\xB5\xC4\xD3\xCA\xB1\xE0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const Response r = kind_->answer(search(c.input));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, kPageContentType);
    EXPECT_EQ(search_line(r.body), c.expected);
  }
  // 100000 serves several places of Beijing; all in the one line.
  const std::string beijing = search_line(kind_->answer(search("100000")).body);
  EXPECT_EQ(beijing.rfind("\xD3\xCA\xB1\xE0" "100000\xA3\xBA\xB1\xB1\xBE\xA9\xCA\xD0", 0), 0u) << beijing;  // 邮编100000：北京市
}

TEST_F(PostalPages, PlaceNamesRunTogetherOrShortenedAreFound) {
  struct Case {
    const char* rule;
    const char* input;  // UTF-8, sent to the search page as GBK and to the JSON API as UTF-8
    const char* line;   // UTF-8, the search page's line
  };
  const Case cases[] = {
      // Province and county without a blank between them.
      {"run together", "北京市东城区", "北京市 东城区：100010"},
      {"run together, city", "广州市天河区", "广东省 广州市 天河区：510000"},
      {"province, city, county run together", "四川成都武侯区", "四川省 成都市 武侯区：610041"},
      // Without the province, and with both suffixes left out.
      {"county alone", "东城区", "北京市 东城区：100010"},
      {"suffixes left out", "重庆梁平", "重庆市 梁平县（2016年起为梁平区）：405200"},
      // The present name of a renamed county, run together with its province.
      {"renamed, run together", "重庆市梁平区", "重庆市 梁平县（2016年起为梁平区）：405200"},
      // A name several provinces have: every place, none picked.
      {"ambiguous", "城关区", "西藏自治区 拉萨市 城关区：850000；甘肃省 兰州市 城关区：730030"},
      // Names that only look like a run: nothing found, nothing made up.
      {"no such county", "北京市梁平区", "没有找到“北京市梁平区”的邮编"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(gbk_to_utf8_lossy(search_line(kind_->answer(search(utf8_to_gbk_lossy(c.input))).body)), c.line);
    const auto j = nlohmann::json::parse(kind_->answer({"GET", "/api/postal", "q=" + encode_all(c.input), "", ""}).body);
    EXPECT_EQ(j["lines"].size(), std::string(c.line).starts_with("没有") ? 1u : j["results"].size());
  }
  // Spaced words that do not split where the names do are run together too.
  EXPECT_EQ(list_rows(kind_->answer(form({utf8_to_gbk_lossy("四川成都"), utf8_to_gbk_lossy("武侯区")})).body),
            std::vector<std::string>{utf8_to_gbk_lossy("四川省 成都市 武侯区：610041")});
}

TEST_F(PostalPages, CodesAnswerOnlyWithinTheirProvince) {
  struct Case {
    const char* rule;
    const char* code;
    const char* line;  // UTF-8
  };
  const Case cases[] = {
      // 999999 stood in four rows for an unknown code: no province's code.
      {"no province's code", "999999", "没有找到“999999”的邮编"},
      // 617000 is 攀枝花's; a 青海 row carried it by mistake.
      {"other province's row dropped", "617000", "邮编617000：四川省 攀枝花市；四川省 攀枝花市 西区；四川省 攀枝花市 仁和区"},
      // An administrative code in the postal column is no postal code.
      {"administrative code", "340202", "没有找到“340202”的邮编"},
      // A place served from the neighbouring province keeps its code.
      {"served across the border", "137400", "邮编137400：内蒙古自治区 兴安盟；内蒙古自治区 兴安盟 乌兰浩特市"},
      // A city's code no row carries: the city whose places share its zone's digits.
      {"city code", "570000", "邮编570000：海南省 海口市"},
      // A county office's code no row carries: the places sharing its four digits.
      {"county office code", "051400", "邮编051400：河北省 石家庄市 栾城县（2014年起为栾城区）"},
      {"no place shares the digits", "579000", "没有找到“579000”的邮编"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(gbk_to_utf8_lossy(search_line(kind_->answer(search(c.code)).body)), c.line);
  }
  const auto j = nlohmann::json::parse(kind_->answer({"GET", "/api/postal", "q=570000", "", ""}).body);
  EXPECT_TRUE(j["by_area_code"].get<bool>());
  ASSERT_EQ(j["results"].size(), 1u);
  EXPECT_EQ(j["results"][0]["city"], "海口市");
}

TEST(PostalRange, FirstTwoDigitsBelongToOneProvince) {
  struct Case {
    const char* rule;
    const char* code;
    const char* province;
    const char* city;
    bool in_range;
  };
  const Case cases[] = {
      // A province with one range, and one with several.
      {"one range", "100010", "北京市", "北京市", true},
      {"several ranges", "642150", "四川省", "乐山市", true},
      // Another province's range.
      {"other province", "617000", "青海省", "西宁市", false},
      // No province: 99, 00, a province the table does not know.
      {"no province", "999999", "江苏省", "徐州市", false},
      {"no province, zero", "000100", "北京市", "北京市", false},
      {"unknown province", "999077", "港澳台", "港澳台", false},
      // Served from the neighbouring province: that city alone, that zone alone.
      {"served across", "137400", "内蒙古自治区", "兴安盟", true},
      {"served across, other city", "137400", "内蒙古自治区", "通辽市", false},
      {"served across, other zone", "131000", "内蒙古自治区", "兴安盟", false},
      // Not a code.
      {"not six digits", "10001", "北京市", "北京市", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(in_postal_range(c.code, c.province, c.city), c.in_range);
  }
}

TEST_F(PostalPages, ListPageShowsOneRowPerPlace) {
  struct Case {
    const char* rule;
    std::vector<std::string> words;
    std::vector<std::string> rows;  // GBK; empty: only the count is checked
    std::size_t count;
  };
  const Case cases[] = {
      // Two words: the county in its city.
      {"sample", {kChongqing, kLiangpingXian}, {kLiangping + kColon + "405200"}, 1},
      // Three words naming a county under its city.
      {"province city county", {"\xCB\xC4\xB4\xA8", "\xB3\xC9\xB6\xBC", "\xCE\xE4\xBA\xEE\xC7\xF8"},  // 四川 成都 武侯区
       {"\xCB\xC4\xB4\xA8\xCA\xA1 \xB3\xC9\xB6\xBC\xCA\xD0 \xCE\xE4\xBA\xEE\xC7\xF8\xA3\xBA" "610041"}, 1},
      // An address below county level: one row saying there is no street-level data.
      {"street", {kChongqing, kLiangpingXian, "\xC3\xF7\xB4\xEF\xD5\xF2"},  // 明达镇
       {kChongqing + " " + kLiangpingXian + " \xC3\xF7\xB4\xEF\xD5\xF2" + kColon +
        "\xCE\xDE\xBD\xD6\xB5\xC0\xBC\xB6\xD3\xCA\xB1\xE0\xCA\xFD\xBE\xDD\xA3\xAC\xD6\xBB\xD3\xD0\xC7\xF8\xCF\xD8\xD3\xCA\xB1\xE0" +
        kColon + kLiangping + " 405200"}, 1},  // 无街道级邮编数据，只有区县邮编
      // A city as second word: its own row and every county under it.
      {"whole city", {"\xCB\xC4\xB4\xA8", "\xB3\xC9\xB6\xBC"}, {}, 20},
      // Nothing found: one row.
      {"unknown", {kChongqing, "\xBB\xF0\xD0\xC7"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto rows = list_rows(kind_->answer(form(c.words)).body);
    if (!c.rows.empty()) {
      EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(rows.size(), c.count);
  }
}

TEST_F(PostalPages, HostileQueriesGetAPage) {
  const std::string inputs[] = {
      "",                                   // nothing
      std::string(10240, 'a'),              // 10 KB
      "\xB2\xE9\xD1",                       // invalid GBK: a lead byte at the end
      std::string("\x00\x00\xC1\xBA", 4),   // zero bytes
      "\xA1\xF2\xCF\xC2\xD2\xBB\xD2\xB3",   // ◎下一页: the markers the rows are cut at
      "</td></tr><tr>&nbsp; \xCF\xBD\xCF\xD8",  // markup and " 辖县"
  };
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in.substr(0, 40));
    const Response page = kind_->answer(search(in));
    ASSERT_EQ(page.status, 200);
    EXPECT_FALSE(search_line(page.body).empty());
    EXPECT_LT(page.body.size(), 4096u);
    const auto rows = list_rows(kind_->answer(form({in, in, in})).body);
    EXPECT_EQ(rows.size(), 1u);
    const Response json = kind_->answer({"GET", "/api/postal", "q=" + encode_all(in), "", ""});
    EXPECT_TRUE(nlohmann::json::parse(json.body).is_object());
  }
}

TEST_F(PostalPages, JsonGivesStructuredPlacesWithSource) {
  // UTF-8 query, as scripts send it: 重庆市 梁平区.
  const auto j = nlohmann::json::parse(
      kind_->answer({"GET", "/api/postal", "q=" + encode_all(gbk_to_utf8_lossy(kChongqing + " " + kLiangpingQu)), "", ""})
          .body);
  EXPECT_EQ(j["status"], "found");
  ASSERT_EQ(j["results"].size(), 1u);
  EXPECT_EQ(j["results"][0]["postal_code"], "405200");
  EXPECT_EQ(j["results"][0]["county"], gbk_to_utf8_lossy(kLiangpingXian));
  EXPECT_EQ(j["data_date"], "2019");
  EXPECT_FALSE(j["street_level_data"].get<bool>());
}

TEST(PostalWords, CodesAsTypedAreOneWordNamesKeepTheirCharacters) {
  const struct {
    const char* rule;
    const char* text;  // UTF-8
    std::vector<std::string> words;
  } rows[] = {
      {"a plain code", "405200", {"405200"}},
      {"full-width digits fold", "４０５２００", {"405200"}},
      {"blanks between digits go", " 405 200 ", {"405200"}},
      {"a full-width blank and a dash between digits go", "４０５　２００-", {"405200"}},
      {"too few digits are still one code word (the page says it is too short)", "４０５２", {"4052"}},
      {"blanks separate place names", "重庆市 梁平县", {"重庆市", "梁平县"}},
      {"a full-width blank separates place names", "重庆市　梁平县", {"重庆市", "梁平县"}},
      {"a code beside a name is no code: the words stay as typed", "４０５２００ 重庆", {"４０５２００", "重庆"}},
      {"full-width forms in a name are not folded", "Ａ区 (北)", {"Ａ区", "(北)"}},
      {"separators alone are no code", "- .", {"-", "."}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(postal_words(row.text), row.words);
  }
}

// A code typed in full width or with blanks answers as the plain code on the
// search page (GBK) and in JSON (UTF-8).
TEST_F(PostalPages, CodesAsTypedAnswerAsThePlainCode) {
  const std::string plain = search_line(kind_->answer(search("405200")).body);
  ASSERT_EQ(plain, "\xD3\xCA\xB1\xE0" "405200" + kColon + kLiangping);
  const struct {
    const char* rule;
    std::string gbk;  // as the program sends it
  } rows[] = {
      {"full-width digits", "\xA3\xB4\xA3\xB0\xA3\xB5\xA3\xB2\xA3\xB0\xA3\xB0"},  // ４０５２００
      {"blanks between groups", "405 200"},
      {"full-width digits and a full-width blank", "\xA3\xB4\xA3\xB0\xA3\xB5\xA1\xA1\xA3\xB2\xA3\xB0\xA3\xB0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(search_line(kind_->answer(search(row.gbk)).body), plain);
    const std::string utf8 = gbk_to_utf8_lossy(row.gbk);
    const auto j = nlohmann::json::parse(kind_->answer({"GET", "/api/postal", "q=" + encode_all(utf8), "", ""}).body);
    EXPECT_EQ(j["status"], "found");
    EXPECT_TRUE(j["by_code"].get<bool>());
    ASSERT_EQ(j["results"].size(), 1u);
    EXPECT_EQ(j["results"][0]["postal_code"], "405200");
  }
}

// Small files written by the test, in a directory of this process's own:
// ctest runs the tests of this fixture side by side.
class PostalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& content) {
    std::ofstream(dir_ / "region-zip.csv", std::ios::binary | std::ios::trunc) << content;
  }
  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("chaxun_postal_test_" + std::to_string(::getpid()));
};

TEST_F(PostalFiles, CleaningDropsMalformedCodesAndDuplicates) {
  const std::string u = gbk_to_utf8_lossy(kChongqing);
  write("province,city,county,longitude,latitude,zipCode\r\r\n" +          // the published file's line ends
        u + "," + u + ",A,1,2,405200\r\r\n" +                              // kept
        u + "," + u + ",A,3,4,405200\r\r\n" +                              // same place and code: duplicate
        u + "," + u + ",B,1,2,890" + gbk_to_utf8_lossy("\xD6\xC1") + "896\r\r\n" +  // "890至896"
        u + "," + u + ",C,1,2,4453011\r\r\n" +                             // seven digits
        u + "," + u + ",D,1,2,\"400010\"\r\r\n");                          // quoted: kept
  std::string error;
  const auto codes = PostalCodes::load((dir_ / "region-zip.csv").string(), error);
  ASSERT_TRUE(codes.has_value()) << error;
  EXPECT_EQ(codes->rows_read(), 5u);
  ASSERT_EQ(codes->places().size(), 2u);
  EXPECT_EQ(codes->places()[1].code, "400010");
  ASSERT_EQ(codes->dropped().size(), 3u);
  EXPECT_EQ(codes->dropped()[0].row, 3u);
  EXPECT_NE(codes->dropped()[0].reason.find("duplicate"), std::string::npos);
  EXPECT_EQ(codes->dropped()[0].kind, DroppedRow::Kind::kDuplicate);
  EXPECT_NE(codes->dropped()[1].reason.find("not six digits"), std::string::npos);
  EXPECT_EQ(codes->dropped()[1].kind, DroppedRow::Kind::kMalformed);
  EXPECT_EQ(codes->dropped()[2].kind, DroppedRow::Kind::kMalformed);
}

TEST_F(PostalFiles, CleaningDropsCodesOfNoPostalRangeAndAdministrativeCodes) {
  write("province,city,county,longitude,latitude,zipCode\n"
        "安徽省,芜湖市,镜湖区,1,2,340202\n"          // its own administrative code
        "安徽省,芜湖市,鸠江区,1,2,241000\n"          // kept
        "青海省,西宁市,城东区,1,2,617000\n"          // 四川's range
        "青海省,西宁市,城西区,1,2,617000\n"          // the same again: out of range, not a duplicate
        "江苏省,徐州市,铜山县,1,2,999999\n"          // no province's range
        "福建省,福州市,鼓楼区,1,2,350102\n"          // in range, but its administrative code
        "福建省,福州市,台江区,1,2,350009\n");        // kept
  std::string error;
  auto regions = RegionCodes::from_table(
      CsvTable{{{"340202", "安徽省", "芜湖市", "镜湖区", "县级", "在用", "1983", "", ""},
                {"350102", "福建省", "福州市", "鼓楼区", "县级", "在用", "1983", "", ""}}},
      "areacodes.csv", error);
  ASSERT_TRUE(regions.has_value()) << error;
  const auto codes = PostalCodes::load((dir_ / "region-zip.csv").string(), error, &*regions);
  ASSERT_TRUE(codes.has_value()) << error;
  std::vector<std::string> kept;
  for (const PostalPlace& p : codes->places()) kept.push_back(p.code);
  EXPECT_EQ(kept, (std::vector<std::string>{"241000", "350009"}));
  using Kind = DroppedRow::Kind;
  std::vector<Kind> kinds;
  for (const DroppedRow& d : codes->dropped()) kinds.push_back(d.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kAdministrativeCode, Kind::kOutsideProvince, Kind::kOutsideProvince,
                                      Kind::kOutsideProvince, Kind::kAdministrativeCode}));
  // Without the region codes only the range applies: 福建's own code passes it.
  EXPECT_EQ(PostalCodes::load((dir_ / "region-zip.csv").string(), error)->places().size(), 3u);
}

TEST_F(PostalFiles, MissingDataAnswersAndCorruptDataIsRefused) {
  std::string error;
  auto kind = load_postal_kind(dir_.string(), error);
  ASSERT_NE(kind, nullptr);
  const std::string not_installed =
      "\xD3\xCA\xB1\xE0\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0\xA3\xA8region-zip.csv\xA3\xA9";  // 邮编数据未安装（region-zip.csv）
  EXPECT_EQ(search_line(kind->answer(search("405200")).body), not_installed);
  EXPECT_EQ(list_rows(kind->answer(form({kChongqing, kLiangpingXian})).body),
            std::vector<std::string>{not_installed});

  struct Case {
    const char* rule;
    std::string content;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "empty file"},
      {"wrong header", "code,name\n1,2\n", "wrong header"},
      {"truncated", "province,city,county,longitude,latitude,zipCode\na,b,c,1,2,100000\na,b,c,1", "fields instead of 6"},
      {"no valid code", "province,city,county,longitude,latitude,zipCode\na,b,c,1,2,x\n", "no row with a six-digit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    write(c.content);
    EXPECT_EQ(load_postal_kind(dir_.string(), error), nullptr);
    EXPECT_NE(error.find("region-zip.csv"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace chaxun::sites
