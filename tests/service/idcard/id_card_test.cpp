// The ID card kind: what a number says by itself, the four lines the window
// shows after the program's own cutting of the page, the JSON, and the kind
// without data, with corrupt data and under hostile queries.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "encoding/lossy_text.h"
#include "lookups/pages/id_card.h"
#include "lookups/site_contract.h"
#include "service/idcard/id_card_page.h"
#include "service/idcard/idcard_kind.h"
#include "tests/support/box_texts.h"
#include "tests/support/real_data.h"

namespace chaxun::sites {
namespace {

constexpr CivilDate kToday{2025, 6, 1};

// The window's labels (16 bytes each).
const std::string kSexLine = "        \xD0\xD4  \xB1\xF0\xA3\xBA";                 //         性  别：
const std::string kBirthLine = "      \xB3\xF6\xC9\xFA\xC8\xD5\xC6\xDA\xA3\xBA";   //       出生日期：
const std::string kIssueLine = "      \xB7\xA2 \xD6\xA4 \xB5\xD8\xA3\xBA";         //       发 证 地：

// The display box's lines after the ID card lookup's writes for `page`,
// starting empty: the four field lines (after the bad-input message, on the
// first, when the page holds no result block).
std::vector<std::string> window_lines(const std::string& page) {
  return test::box_lines(test::box_texts(id_card_writes(page)).display);
}

Request get(std::string_view path, std::string query) {
  return Request{"GET", std::string(path), std::move(query), "", "127.0.0.1"};
}

TEST(IdNumber, ReadsWhatTheNumberSaysAndNamesFailedChecks) {
  struct Case {
    const char* rule;
    const char* input;
    bool length_ok, characters_ok, birth_ok, check_ok;
    const char* region;  // "" when unreadable
    int male;            // 1, 0, -1 unreadable
    char expected;       // expected check character, 0 when none
  };
  const Case cases[] = {
      // A valid 18-character number.
      {"valid", "500228199707011237", true, true, true, true, "500228", 1, '7'},
      // The check character X, also written in lower case.
      {"check X", "11010519491231002x", true, true, true, true, "110105", 0, 'X'},
      // Wrong check character: what it should be.
      {"check character", "500228199707011233", true, true, true, false, "500228", 1, '7'},
      // 29 February of a year that is not a leap year; 2000 is one.
      {"no 29 February", "50022819910229123X", true, true, false, true, "500228", 1, 'X'},
      {"29 February 2000", "110101200002290018", true, true, true, true, "110101", 1, '8'},
      // A date after today.
      {"future", "110101203001010014", true, true, false, true, "110101", 1, '4'},
      // 15 digits: 19YY, no check character.
      {"15 digits", "512221800101002", true, true, true, true, "512221", 0, 0},
      // Letters inside: what can still be read is read.
      {"letter inside", "5002281997070112A7", true, false, true, true, "500228", -1, 0},
      // Wrong length: the region is still read.
      {"17 characters", "50022819970701123", false, false, false, true, "500228", -1, 0},
      {"empty", "", false, false, false, true, "", -1, 0},
      // Blanks at the ends are not part of the number.
      {"blanks", "  500228199707011237 ", true, true, true, true, "500228", 1, '7'},
      // Separators people type between groups are read past, also full-width ones.
      {"separators", "(500228) 1997-07.01 1237", true, true, true, true, "500228", 1, '7'},
      {"full-width brackets, blank", "\xEF\xBC\x88" "500228\xEF\xBC\x89\xE3\x80\x80" "199707011237", true, true, true,
       true, "500228", 1, '7'},
      // Full-width digits, in UTF-8 (the JSON API) and GBK (the page): 18 characters.
      {"full-width UTF-8", "\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x92\xEF\xBC\x98" "199707011237",
       true, true, true, true, "500228", 1, '7'},
      {"full-width GBK", "\xA3\xB5\xA3\xB0\xA3\xB0\xA3\xB2\xA3\xB2\xA3\xB8" "19970701123\xA3\xB7", true, true, true,
       true, "500228", 1, '7'},
      // A lower-case x after separators, and a full-width one.
      {"x after dashes", "110105-19491231-002x", true, true, true, true, "110105", 0, 'X'},
      {"full-width x", "11010519491231002\xEF\xBD\x98", true, true, true, true, "110105", 0, 'X'},
      // A Chinese character is one character: 18 characters, one not allowed,
      // and the fields after it are still read at their places.
      {"character inside", "5002281997070112\xE4\xB8\xAD" "7", true, false, true, true, "500228", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const IdNumber id = parse_id_number(c.input, kToday);
    EXPECT_EQ(id.length_ok, c.length_ok);
    EXPECT_EQ(id.characters_ok, c.characters_ok);
    EXPECT_EQ(id.birth_ok, c.birth_ok);
    EXPECT_EQ(id.check_ok(), c.check_ok);
    EXPECT_EQ(id.region_code.value_or(""), c.region);
    EXPECT_EQ(id.male ? int(*id.male) : -1, c.male);
    EXPECT_EQ(id.check_expected.value_or(0), c.expected);
  }
  EXPECT_EQ(parse_id_number("512221800101002", kToday).upgraded.value_or(""), "512221198001010026");
  // Lengths count characters, never bytes.
  EXPECT_EQ(parse_id_number("\xEF\xBC\x91\xEF\xBC\x92\xE4\xB8\xAD", kToday).length, 3u);  // １２中
  EXPECT_EQ(parse_id_number("\xA3\xB1\xA3\xB2\xD6\xD0", kToday).length, 3u);                // １２中 in GBK
}

class IdCardPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = test::real_data_dir({"areacodes.csv"});
    if (dir.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/areacodes.csv not available";
    std::string error;
    kind_ = load_id_card_kind(dir, error);
    ASSERT_NE(kind_, nullptr) << error;
  }
  std::vector<std::string> lines(const std::string& number) {
    const Response r = kind_->answer(get(site::kIdCardPath, "action=idcard&userid=" + number + "&B1=%B2%E9+%D1%AF"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, kPageContentType);
    return window_lines(r.body);
  }
  std::unique_ptr<Kind> kind_;
};

TEST_F(IdCardPage, WindowShowsFourReadableLines) {
  struct Case {
    const char* rule;
    const char* number;
    std::vector<std::string> lines;  // GBK, as the window shows them
  };
  const Case cases[] = {
      // Issued as 梁平县 in 1997, 梁平区 since 2016.
      {"renamed county", "500228199707011237",
       {kSexLine + "\xC4\xD0",                                                     // 男
        kBirthLine + "1997\xC4\xEA" "07\xD4\xC2" "01\xC8\xD5",                     // 1997年07月01日
        kIssueLine + "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8",        // 重庆市 梁平县
        std::string(site::kIdPresentLabel) + "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xC7\xF8"}},  // 重庆市 梁平区
      // 15 digits, born 1980: named as in 1984 (万县 of 万县地区), today 万州区.
      {"old number", "512221800101002",
       {kSexLine + "\xC5\xAE",                                                     // 女
        kBirthLine + "1980\xC4\xEA" "01\xD4\xC2" "01\xC8\xD5",                     // 1980年01月01日
        kIssueLine + "\xCB\xC4\xB4\xA8\xCA\xA1 \xCD\xF2\xCF\xD8\xB5\xD8\xC7\xF8 \xCD\xF2\xCF\xD8",  // 四川省 万县地区 万县
        std::string(site::kIdPresentLabel) + "\xD6\xD8\xC7\xEC\xCA\xD0 \xCD\xF2\xD6\xDD\xC7\xF8"}},  // 重庆市 万州区
      // Wrong check character: the place line says what it should be.
      {"check character", "500228199707011233",
       {kSexLine + "\xC4\xD0", kBirthLine + "1997\xC4\xEA" "07\xD4\xC2" "01\xC8\xD5",
        kIssueLine + "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8"
                     "\xA3\xA8\xD0\xA3\xD1\xE9\xCE\xB4\xCD\xA8\xB9\xFD\xA3\xBA\xD0\xA3\xD1\xE9\xC2\xEB\xD3\xA6\xCE\xAA"
                     "7\xA3\xAC\xBA\xC5\xC2\xEB\xD6\xD0\xCE\xAA" "3\xA3\xA9",  // （校验未通过：校验码应为7，号码中为3）
        std::string(site::kIdPresentLabel) + "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xC7\xF8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(lines(c.number), c.lines);
  }
}

TEST_F(IdCardPage, FailedChecksAreNamedOnThePlaceLine) {
  struct Case {
    const char* rule;
    const char* number;
    int line;            // 0-based window line
    std::string phrase;  // GBK text the line must hold
  };
  const Case cases[] = {
      // 29 February 1991 does not exist: said on the date line and the place line.
      {"impossible date", "50022819910229123X", 1, "\xA3\xA8\xCE\xDE\xB4\xCB\xC8\xD5\xC6\xDA\xA3\xA9"},  // （无此日期）
      {"impossible date", "50022819910229123X", 2, "\xB3\xF6\xC9\xFA\xC8\xD5\xC6\xDA\xCE\xDE\xD0\xA7"},  // 出生日期无效
      // A region code no record has.
      {"unknown region", "990101199001010019", 2,
       "\xB5\xD8\xC7\xF8\xB4\xFA\xC2\xEB" "990101\xB2\xBB\xD4\xDA\xCA\xFD\xBE\xDD\xD6\xD0"},  // 地区代码990101不在数据中
      // A length the program never sends, asked directly.
      {"wrong length", "5002281997", 2, "\xBA\xC5\xC2\xEB\xD3\xA6\xCE\xAA" "15\xCE\xBB\xBB\xF2" "18\xCE\xBB"},  // 号码应为15位或18位
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto shown = lines(c.number);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[c.line].find(c.phrase), std::string::npos) << shown[c.line];
  }
}

TEST_F(IdCardPage, IssuedCodesWithoutACountyRecordAreNamedByTheirCity) {
  struct Case {
    const char* rule;
    const char* number;
    bool known;
    const char* issue_place;  // UTF-8; "" when none
    const char* first_present;
  };
  const Case cases[] = {
      // A city's 市辖区 code, listed by no file: the city as named that year.
      {"city districts", "440301199001011234", true, "广东省 深圳市", "广东省 深圳市"},
      {"city districts, old name", "420601199001011237", true, "湖北省 襄樊市", "湖北省 襄阳市"},
      // A code the data lists only from a later year on names the city before
      // that year (加格达奇区, then 漠河市 from 2018), its record after.
      {"reused code, before", "232701199001011239", true, "黑龙江省 大兴安岭地区", "黑龙江省 大兴安岭地区"},
      {"reused code, after", "232701202001011233", true, "黑龙江省 大兴安岭地区 漠河市", "黑龙江省 大兴安岭地区 漠河市"},
      // Codes the data does not carry but cards were issued with.
      {"unlisted district", "232702199001011235", true, "黑龙江省 大兴安岭地区", "黑龙江省 大兴安岭地区"},
      {"unlisted county under the province", "469039200001011234", true, "海南省", "海南省"},
      // Never issued: a prefecture that never was a city has no 市辖区 code,
      // and a free number under a city is no code.
      {"no districts in a prefecture", "542501199001011230", false, "西藏自治区 阿里地区", ""},
      {"free number", "44039919900101123X", false, "广东省 深圳市", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto j = nlohmann::json::parse(kind_->answer(get("/api/idcard", std::string("id=") + c.number)).body);
    EXPECT_EQ(j["checks"]["region"].get<bool>(), c.known);
    EXPECT_EQ(j["issue_place"].is_null() ? "" : j["issue_place"].get<std::string>(), c.issue_place);
    EXPECT_EQ(j["present_places"].empty() ? "" : j["present_places"][0]["name"].get<std::string>(), c.first_present);
    const bool says_not_in_data = j["lines"][2].get<std::string>().find("不在数据中") != std::string::npos;
    EXPECT_EQ(says_not_in_data, !c.known);
  }
}

TEST_F(IdCardPage, NumbersAreReadAsTypedOnBothRoutes) {
  // 500228199707011237 with full-width digits and a separator, GBK on the
  // page (as the window sends it), UTF-8 in the JSON API.
  const std::string gbk = "%A3%B5%A3%B0%A3%B0%A3%B2%A3%B2%A3%B8-19970701123%A3%B7";
  const std::string utf8 = "%EF%BC%95%EF%BC%90%EF%BC%90%EF%BC%92%EF%BC%92%EF%BC%98%20199707011237";
  EXPECT_EQ(lines(gbk), lines("500228199707011237"));
  const auto j = nlohmann::json::parse(kind_->answer(get("/api/idcard", "id=" + utf8)).body);
  EXPECT_TRUE(j["valid"].get<bool>());
  EXPECT_EQ(j["id"], "500228199707011237");

  // Wrong lengths are counted in characters on both routes: 17 full-width
  // digits are 17, not 51 bytes.
  const std::string seventeen = "%A3%B5%A3%B0%A3%B0%A3%B2%A3%B2%A3%B8%A3%B1%A3%B9%A3%B9%A3%B7%A3%B0%A3%B7%A3%B0"
                                "%A3%B1%A3%B1%A3%B2%A3%B3";
  EXPECT_NE(lines(seventeen)[2].find(utf8_to_gbk_lossy("现为17位")), std::string::npos) << lines(seventeen)[2];
  const auto k = nlohmann::json::parse(kind_->answer(get("/api/idcard", "id=%E4%B8%AD%E6%96%8712")).body);  // 中文12
  EXPECT_EQ(k["id"], "??12");
  EXPECT_NE(k["lines"][2].get<std::string>().find("现为4位"), std::string::npos);
}

TEST_F(IdCardPage, JsonCarriesFieldsChecksAndSource) {
  const Response r = kind_->answer(get("/api/idcard", "id=500228199707011233"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, kJsonContentType);
  const auto j = nlohmann::json::parse(r.body);
  EXPECT_FALSE(j["valid"].get<bool>());
  EXPECT_EQ(j["birth_date"], "1997-07-01");
  EXPECT_EQ(j["issue_place"], gbk_to_utf8_lossy("\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8"));
  EXPECT_EQ(j["present_places"][0]["code"], "500155");
  EXPECT_EQ(j["checks"]["check_character_expected"], "7");
  EXPECT_FALSE(j["checks"]["check_character"].get<bool>());
  EXPECT_EQ(j["data_date"], "2024");
  EXPECT_NE(j["source"].get<std::string>().find("areacodes"), std::string::npos);
}

TEST_F(IdCardPage, HostileQueriesGetAPageWithTheBlock) {
  const std::string queries[] = {
      "",                                                  // no field at all
      "action=idcard&userid=",                             // empty number
      "userid=" + std::string(10240, '9'),                 // 10 KB
      "userid=%B2%E9%D1",                                  // invalid GBK (lead byte at the end)
      "userid=5002%00281997070112%3C/td%3E",               // zero byte and markup
      "userid=%A1%F2%B2%E9%D1%AF%BD%E1%B9%FB *++</td>",    // the block's own end marker
  };
  for (const std::string& q : queries) {
    SCOPED_TRACE(q.substr(0, 60));
    const Response r = kind_->answer(get(site::kIdCardPath, q));
    ASSERT_EQ(r.status, 200);
    EXPECT_LT(r.body.size(), 4096u);
    const auto shown = window_lines(r.body);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(shown[i].empty()) << i;
    const auto j = nlohmann::json::parse(kind_->answer(get("/api/idcard", "id" + q.substr(std::min<std::size_t>(q.find('='), q.size())))).body);
    EXPECT_TRUE(j.is_object());
  }
  EXPECT_EQ(kind_->answer(get("/idsearch/other.asp", "")).status, 404);
}

TEST(IdCardKind, MissingDataStillAnswersAndCorruptDataIsRefused) {
  const auto dir = std::filesystem::temp_directory_path() / "chaxun_idcard_kind_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  auto kind = load_id_card_kind(dir.string(), error);
  ASSERT_NE(kind, nullptr) << error;
  EXPECT_NE(kind->report().at(0).find("not installed"), std::string::npos);
  const auto shown = window_lines(kind->answer(get(site::kIdCardPath, "userid=500228199707011237")).body);
  EXPECT_EQ(shown[0], kSexLine + "\xC4\xD0");                                                // 男
  EXPECT_EQ(shown[2], kIssueLine + "\xB5\xD8\xC7\xF8\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0"  // 地区数据未安装
                                   "\xA3\xA8" "areacodes.csv\xA3\xA9");                     // （areacodes.csv）

  std::ofstream(dir / "areacodes.csv", std::ios::binary) << "code,name\n1,2\n";
  EXPECT_EQ(load_id_card_kind(dir.string(), error), nullptr);
  EXPECT_NE(error.find("areacodes.csv"), std::string::npos);
  EXPECT_NE(error.find("header"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chaxun::sites
