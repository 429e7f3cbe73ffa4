// The phone kind end to end without sockets: requests in, pages out, and the
// pages cut by the lookup program's own page processing into what its window
// shows.
#include "service/phone/phone_kind.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "encoding/lossy_text.h"
#include "lookups/pages/phone.h"
#include "service/phone/phone_answers.h"
#include "tests/service/phone/phone_test_support.h"
#include "tests/support/box_texts.h"
#include "tests/support/real_data.h"

namespace chaxun::sites::phone {
namespace {

// What the mobile lookup appends to an empty display box for `page`: the five
// labelled lines, or nullopt when it writes nothing (the page does not hold
// exactly five cells).
std::optional<std::string> mobile_window_text(const std::string& page) {
  const BoxWrites writes = mobile_writes(page);
  if (writes.empty()) return std::nullopt;
  return test::box_texts(writes).display;
}
// What the area-code lookup shows for `answer`.
std::string area_code_window_text(const std::string& answer) {
  return test::box_texts(area_code_writes(answer)).display;
}

// Label bytes of the window's five lines.
const std::string kNumber = "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xA3\xBA";  // 手机号码：
const std::string kPlace = "\xBA\xC5\xB9\xE9\xCA\xF4\xB5\xD8\xA3\xBA";   // 号归属地：
const std::string kCard = "\xBF\xA8 \xC0\xE0 \xD0\xCD\xA3\xBA";          // 卡 类 型：
const std::string kArea = "\xC7\xF8    \xBA\xC5\xA3\xBA";                // 区    号：
const std::string kPostal = "\xD3\xCA    \xB1\xE0\xA3\xBA";              // 邮    编：
const std::string kChinaMobile = "\xD6\xD0\xB9\xFA\xD2\xC6\xB6\xAF";    // 中国移动
const std::string kUsage = "\xD3\xC3\xB7\xA8";                            // 用法

std::string window_lines(const std::string& number, const std::string& place, const std::string& card,
                         const std::string& area, const std::string& postal) {
  return kNumber + number + "\r\n" + kPlace + place + "\r\n" + kCard + card + "\r\n" + kArea + area + "\r\n" +
         kPostal + postal;
}

Response get(const Kind& kind, const std::string& path, const std::string& query) {
  return kind.answer(Request{"GET", path, query, "", "127.0.0.1"});
}
Response mobile_page(const Kind& kind, const std::string& encoded_input) {
  return get(kind, "/search.asp", "action=mobile&mobile=" + encoded_input);
}
Response area_text(const Kind& kind, const std::string& encoded_input) {
  return get(kind, "/iii.asp", "title=" + encoded_input);
}

// The kind over the real data, loaded once for the suite.
class RealDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string dir = test::real_data_dir({"phone2region.zdb", "geocodes-zh-86.bson", "carrier-zh-86.bson"});
    if (dir.empty()) return;
    std::string error;
    kind_ = load_phone_kind(dir, error).release();
    ASSERT_NE(kind_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete kind_;
    kind_ = nullptr;
  }
  void SetUp() override {
    if (kind_ == nullptr) GTEST_SKIP() << "CHAXUN_DATA_DIR with the phone data not set";
  }
  static const Kind* kind_;
};
const Kind* RealDataTest::kind_ = nullptr;

TEST_F(RealDataTest, MobilePageShowsTheFiveLines) {
  const std::string changzhou = "\xBD\xAD\xCB\xD5 \xB3\xA3\xD6\xDD";  // 江苏 常州
  const struct {
    const char* rule;
    std::string input;  // as the query carries it
    std::string shown;
  } rows[] = {
      {"seven-digit prefix", "1391234", window_lines("1391234", changzhou, kChinaMobile, "0519", "213000")},
      {"eleven digits look up their prefix", "13912345678",
       window_lines("13912345678", changzhou, kChinaMobile, "0519", "213000")},
      {"+86 and blanks are dropped", "%2B86%20139%201234%205678",
       window_lines("13912345678", changzhou, kChinaMobile, "0519", "213000")},
      {"86 written before the number", "8613912345678",
       window_lines("13912345678", changzhou, kChinaMobile, "0519", "213000")},
      {"range only libphonenumber holds: its place, the matched city's codes", "1477270",
       window_lines("1477270", "\xCB\xC4\xB4\xA8\xCA\xA1\xB3\xC9\xB6\xBC\xCA\xD0",  // 四川省成都市
                    kChinaMobile, "028", "610000")},
      {"range in no file: carrier from the virtual-operator block", "1620000",
       window_lines("1620000", "\xB8\xC3\xBA\xC5\xB6\xCE\xB2\xBB\xD4\xDA\xCA\xFD\xBE\xDD\xD6\xD0",  // 该号段不在数据中
                    "\xD6\xD0\xB9\xFA\xB5\xE7\xD0\xC5\xA3\xA8\xD0\xE9\xC4\xE2\xD4\xCB\xD3\xAA\xC9\xCC\xA3\xA9",  // 中国电信（虚拟运营商）
                    "", "")},
      {"not a mobile number, 7 bytes or more: the cells say why", "123456789",
       window_lines("123456789", "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xD2\xD4" "13\xD6\xC1" "19\xBF\xAA\xCD\xB7",  // 手机号码以13至19开头
                    "", "", "")},
      {"letters in the number", "1391a345",
       window_lines("1391a345", "\xBA\xC5\xC2\xEB\xD6\xBB\xC4\xDC\xD3\xC9\xCA\xFD\xD7\xD6\xD7\xE9\xB3\xC9",  // 号码只能由数字组成
                    "", "", "")},
      {"more than eleven digits", "139123456789",
       window_lines("139123456789", "\xBA\xC5\xC2\xEB\xB3\xAC\xB9\xFD" "11\xCE\xBB", "", "", "")},  // 号码超过11位
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const Response page = mobile_page(*kind_, row.input);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=gbk");
    EXPECT_EQ(mobile_window_text(page.body).value_or("(no five cells)"), row.shown);
  }
  // Shorter than 7 bytes: the window has already asked for more; no cells.
  for (const char* input : {"", "139123", "%2B86"}) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(mobile_window_text(mobile_page(*kind_, input).body));
  }
}

TEST_F(RealDataTest, AreaCodeAnswerListsPlacesOnePerLine) {
  const struct {
    const char* rule;
    std::string input;
    std::vector<std::string> lines;  // the shown text, split at CR LF
  } rows[] = {
      {"four-digit code with a number", "0519-88888888",
       {"\xC7\xF8\xBA\xC5 0519\xA3\xBA",                                    // 区号 0519：
        "\xBD\xAD\xCB\xD5 \xB3\xA3\xD6\xDD (\xD3\xCA\xB1\xE0 213000)"}},  // 江苏 常州 (邮编 213000)
      {"municipality shows its name once", "010-1234",
       {"\xC7\xF8\xBA\xC5 010\xA3\xBA", "\xB1\xB1\xBE\xA9 (\xD3\xCA\xB1\xE0 100000)"}},  // 区号 010： / 北京 (邮编 100000)
      {"code alone; several cities share it, by postal code", "023",
       {"\xC7\xF8\xBA\xC5 023\xA3\xBA", "\xD6\xD8\xC7\xEC (\xD3\xCA\xB1\xE0 400000)",  // 重庆 first
        "\xD6\xD8\xC7\xEC \xCD\xF2\xD6\xDD (\xD3\xCA\xB1\xE0 404100)",                  // 重庆 万州
        "\xD6\xD8\xC7\xEC \xB8\xA2\xC1\xEA (\xD3\xCA\xB1\xE0 408000)",                  // 重庆 涪陵
        "\xD6\xD8\xC7\xEC \xC7\xAD\xBD\xAD (\xD3\xCA\xB1\xE0 409000)"}},                              // 重庆 黔江
      {"a code that does not exist says so", "0300-1", {utf8_to_gbk_lossy("区号 0300： 不是中国的区号")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const Response answer = area_text(*kind_, row.input);
    EXPECT_EQ(answer.content_type, "text/plain; charset=gbk");
    std::string expected;
    for (const auto& line : row.lines) expected += (expected.empty() ? "" : "\r\n") + line;
    EXPECT_EQ(area_code_window_text(answer.body), expected);
  }
}

TEST_F(RealDataTest, AreaCodeInputThatIsNoAreaCode) {
  // A mobile prefix before the "-" shows the same lines as the mobile lookup.
  EXPECT_EQ(area_code_window_text(area_text(*kind_, "1391234-").body),
            *mobile_window_text(mobile_page(*kind_, "1391234").body));
  // The input box's hint as the program sends it (raw GBK, blank included) and
  // cut at its blank, and nothing before the "-": the usage line.
  for (const char* input : {"\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0 \xBF\xC9\xCE\xAA" "7\xCE\xBB"
                            "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xB6\xCE",  // 区号-电话 可为7位手机号码段
                            "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0", "-1234"}) {  // 区号-电话
    SCOPED_TRACE(input);
    const std::string shown = area_code_window_text(area_text(*kind_, input).body);
    EXPECT_EQ(shown.rfind(kUsage, 0), 0u) << shown;
    EXPECT_EQ(shown.find(':'), std::string::npos);
  }
  // Letters, or a code of the wrong shape: what is wrong, then the usage line.
  for (const char* input : {"abc-1", "05-1", "013-1"}) {
    SCOPED_TRACE(input);
    const std::string shown = area_code_window_text(area_text(*kind_, input).body);
    EXPECT_NE(shown.find("\r\n" + kUsage), std::string::npos) << shown;
  }
}

TEST_F(RealDataTest, JsonCarriesTheFieldsWithSourceAndDate) {
  const Response mobile = get(*kind_, "/api/mobile", "number=13912345678");
  EXPECT_EQ(mobile.status, 200);
  EXPECT_EQ(mobile.content_type, "application/json; charset=utf-8");
  const auto fields = nlohmann::json::parse(mobile.body);
  EXPECT_EQ(fields["prefix"], "1391234");
  EXPECT_EQ(fields["province"], gbk_to_utf8_lossy("\xBD\xAD\xCB\xD5"));  // 江苏
  EXPECT_EQ(fields["card_type"], gbk_to_utf8_lossy(kChinaMobile));
  EXPECT_EQ(fields["area_code"], "0519");
  EXPECT_EQ(fields["postal_code"], "213000");
  EXPECT_EQ(fields["source"], "phone2region");
  EXPECT_EQ(fields["data_date"], "2025-02-01");

  const auto area = nlohmann::json::parse(get(*kind_, "/api/area-code", "code=0519").body);
  ASSERT_EQ(area["places"].size(), 1u);
  EXPECT_EQ(area["places"][0]["postal_code"], "213000");
  EXPECT_EQ(area["geocode"], gbk_to_utf8_lossy("\xBD\xAD\xCB\xD5\xCA\xA1\xB3\xA3\xD6\xDD\xCA\xD0"));  // 江苏省常州市
  EXPECT_NE(area["source"].get<std::string>().find("phone2region"), std::string::npos);

  const struct {
    const char* rule;
    std::string path, query;
    int status;
  } errors[] = {
      {"empty number", "/api/mobile", "number=", 400},
      {"no number field", "/api/mobile", "", 400},
      {"not a mobile number", "/api/mobile", "number=0519", 400},
      {"empty code", "/api/area-code", "code=", 400},
      {"letters", "/api/area-code", "code=abc", 400},
      {"unknown code", "/api/area-code", "code=0300", 404},
  };
  for (const auto& row : errors) {
    SCOPED_TRACE(row.rule);
    const Response response = get(*kind_, row.path, row.query);
    EXPECT_EQ(response.status, row.status);
    EXPECT_TRUE(nlohmann::json::parse(response.body).contains("error"));
  }
}

// The numbering plan names operator and kind where phone2region's labels
// say otherwise; the page's card-type cell and the JSON agree.
TEST_F(RealDataTest, CarrierAndKindComeFromTheNumberingPlan) {
  const struct {
    const char* rule;
    std::string number;
    std::string card_type;  // UTF-8
    std::string kind;
  } rows[] = {
      // 1703/1705/1706 are Mobile's resellers; the file labels them Telecom's.
      {"1705 labelled Telecom reseller", "17051234567", "中国移动（虚拟运营商）", "virtual"},
      {"1703 labelled Telecom reseller", "1703000", "中国移动（虚拟运营商）", "virtual"},
      {"165 labelled Telecom reseller", "1650022", "中国移动（虚拟运营商）", "virtual"},
      {"162 labelled Mobile reseller", "1621024", "中国电信（虚拟运营商）", "virtual"},
      {"1700 labelled Telecom's own", "1700000", "中国电信（虚拟运营商）", "virtual"},
      {"1349 labelled a reseller: satellite", "1349000", "中国电信（卫星电话）", "satellite"},
      {"a stray reseller label inside 138", "1380001", "中国移动", "basic"},
      {"IoT block", "1440000", "中国移动（物联网）", "iot"},
      {"broadcast is basic", "1920000", "中国广电", "basic"},
      {"basic block as labelled", "13912345678", "中国移动", "basic"},
      // An unallocated block keeps the file's label for the prefixes it holds.
      {"unallocated block: the file's label", "1420062", "中国移动", "basic"},
      // ... but libphonenumber's two-digit key "15" does not name the unallocated 154.
      {"unallocated block in no file", "1540000", "未知", "unknown"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const auto fields = nlohmann::json::parse(get(*kind_, "/api/mobile", "number=" + row.number).body);
    EXPECT_EQ(fields["card_type"], row.card_type);
    EXPECT_EQ(fields["number_kind"], row.kind);
    EXPECT_FALSE(fields["number_kind_name"].get<std::string>().empty());
    const auto shown = mobile_window_text(mobile_page(*kind_, row.number).body);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find(kCard + utf8_to_gbk_lossy(row.card_type) + "\r\n"), std::string::npos) << *shown;
  }
}

// Numbers as people write them read as the plain number on every route that
// takes one; the window sends anything with a "-" to the area-code page.
TEST_F(RealDataTest, NumbersAsPeopleWriteThem) {
  const std::string plain = *mobile_window_text(mobile_page(*kind_, "13912345678").body);
  const struct {
    const char* rule;
    std::string encoded;  // as the query carries it
  } rows[] = {
      {"dashes", "139-1234-5678"},
      {"dots", "139.1234.5678"},
      {"brackets, +86 and blanks", "(%2B86)%20139%201234%205678"},
      {"0086 and a dash", "0086-139-1234-5678"},
      {"full-width digits, UTF-8", "%EF%BC%91%EF%BC%93%EF%BC%99%EF%BC%91%EF%BC%92%EF%BC%93%EF%BC%94%EF%BC%95%EF%BC%96"
                                    "%EF%BC%97%EF%BC%98"},
      {"full-width digits and dash, GBK", "%A3%B1%A3%B3%A3%B9%A3%AD%A3%B1%A3%B2%A3%B3%A3%B4%A3%AD%A3%B5%A3%B6%A3%B7%A3%B8"},
      {"full-width blank between groups", "139%A1%A112345678"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(mobile_window_text(mobile_page(*kind_, row.encoded).body).value_or("(no five cells)"), plain);
    const Response json = get(*kind_, "/api/mobile", "number=" + row.encoded);
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(nlohmann::json::parse(json.body)["number"], "13912345678");
    EXPECT_EQ(area_code_window_text(area_text(*kind_, row.encoded).body), plain);
    const auto area = nlohmann::json::parse(get(*kind_, "/api/area-code", "code=" + row.encoded).body);
    EXPECT_EQ(area["mobile"]["number"], "13912345678");
  }
  // An area code with a number still splits at the "-", also in full width.
  const std::string changzhou = area_code_window_text(area_text(*kind_, "0519-88888888").body);
  EXPECT_EQ(area_code_window_text(area_text(*kind_, "%A3%B0%A3%B5%A3%B1%A3%B9-88888888").body), changzhou);
  EXPECT_EQ(area_code_window_text(area_text(*kind_, "0519%20-%208888%208888").body), changzhou);
}

// An area code in brackets, as people write it, answers on the page and in
// JSON as the code with a dash does.
TEST_F(RealDataTest, AreaCodeInBracketsAnswersAsWithADash) {
  const std::string changzhou = area_code_window_text(area_text(*kind_, "0519-88888888").body);
  const struct {
    const char* rule;
    std::string encoded;  // as the query carries it
  } rows[] = {
      {"brackets round the code", "(0519)88888888"},
      {"brackets and blanks between groups", "(0519)%208888%208888"},
      {"full-width brackets, GBK", "%A3%A80519%A3%A9%208888%208888"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(area_code_window_text(area_text(*kind_, row.encoded).body), changzhou);
    const Response json = get(*kind_, "/api/area-code", "code=" + row.encoded);
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(nlohmann::json::parse(json.body)["area_code"], "0519");
  }
}

// Codes of the right shape that do not exist say so on the page and in
// JSON; every code of the 40 largest cities answers with its city.
TEST_F(RealDataTest, OnlyExistingAreaCodesAnswer) {
  for (const char* code : {"0700", "0330", "0334", "0336", "0340", "0348", "0581", "0589", "0702", "0709", "026"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(area_code_window_text(area_text(*kind_, std::string(code) + "-1234").body),
              utf8_to_gbk_lossy("区号 " + std::string(code) + "： 不是中国的区号"));
    const Response json = get(*kind_, "/api/area-code", std::string("code=") + code);
    EXPECT_EQ(json.status, 404);
    EXPECT_TRUE(nlohmann::json::parse(json.body).contains("error"));
  }
  for (const auto& [code, city] : testing::kCityAreaCodes) {
    SCOPED_TRACE(code);
    const Response json = get(*kind_, "/api/area-code", std::string("code=") + code);
    ASSERT_EQ(json.status, 200);
    const auto fields = nlohmann::json::parse(json.body);
    EXPECT_NE(fields.dump().find(city), std::string::npos) << fields.dump();
  }
}

// Whatever a client sends, every route answers with a page or a plain error,
// and a mobile page either shows nothing or exactly the five lines.
TEST_F(RealDataTest, HostileQueriesGetAnAnswer) {
  const std::string long_digits(10240, '1');
  const std::string long_escapes = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "%FF";
    return s;
  }();
  const std::string values[] = {
      "",               // nothing
      long_digits,      // 10 KB of digits
      long_escapes,     // invalid GBK, 3000 bytes
      "%81%FF%FE%80",   // invalid GBK lead and trail bytes
      "139%001234",     // a zero byte inside the number
      "%00%00%00%00%00%00%00%00",
      "%3C%2FTD%3Eclass%3Dtdc2%3E1391234",  // markup that would add a cell
      "%",              // a lone escape
      "%26nbsp%3B%26nbsp%3B%26nbsp%3B",
      "-", "--", "0-", "\xC7\xF8-", "+86-010-1", "86-",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 40));
    const Response page = mobile_page(*kind_, value);
    EXPECT_EQ(page.status, 200);
    if (const auto shown = mobile_window_text(page.body)) {
      EXPECT_EQ(shown->find('<'), std::string::npos);
      EXPECT_LT(shown->size(), 400u);
    }
    const Response text = area_text(*kind_, value);
    EXPECT_EQ(text.status, 200);
    EXPECT_FALSE(text.body.empty());
    EXPECT_LT(text.body.size(), 400u);
    for (const auto& [path, field] : {std::pair{"/api/mobile", "number="}, std::pair{"/api/area-code", "code="}}) {
      const Response json = get(*kind_, path, field + value);
      EXPECT_TRUE(nlohmann::json::accept(json.body)) << path;
    }
  }
  EXPECT_EQ(get(*kind_, "/search.asp", "action=ip&mobile=1391234").status, 400);
  EXPECT_EQ(get(*kind_, "/search.asp", "action=mobile").status, 400);
  EXPECT_EQ(kind_->answer(Request{"POST", "/search.asp", "action=mobile&mobile=1391234", "", "::1"}).status, 405);
}

// The query as answers echo it: UTF-8 out, 40 characters at most.
TEST(ShownQueryTest, ReadsGbkOrUtf8AndCutsAtFortyCharacters) {
  const std::string zhong_gbk = "\xD6\xD0";         // 中
  const std::string zhong_utf8 = "\xE4\xB8\xAD";   // 中
  const auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string ellipsis = "\xE2\x80\xA6";  // …
  const struct {
    const char* rule;
    std::string query, shown;
  } rows[] = {
      // GBK bytes are converted to UTF-8.
      {"GBK read as GBK", "1391234" + zhong_gbk, "1391234" + zhong_utf8},
      // Control bytes cannot reach a page or a JSON string as they are.
      {"control bytes as ?", std::string("13\x00" "9\x1F\x7F", 6), "13?9??"},
      // 40 characters are kept, the rest is marked by "…".
      {"41 ASCII characters cut", std::string(41, '1'), std::string(40, '1') + ellipsis},
      {"60 GBK characters cut", times(zhong_gbk, 60), times(zhong_utf8, 40) + ellipsis},
      // 60 UTF-8 characters are 180 bytes: the 160 read end inside a
      // character, which must not make the query look like GBK.
      {"60 UTF-8 characters cut", times(zhong_utf8, 60), times(zhong_utf8, 40) + ellipsis},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(shown_query(row.query), row.shown);
  }
}

// How an area-code query is read, whatever data is installed: the code it
// asks for, or the mobile number it reads as.
TEST(AreaCodeQueryTest, BracketsRoundTheAreaCodeStandForItsDash) {
  using Outcome = AreaCodeAnswer::Outcome;
  const PhoneDirectory none(std::nullopt, std::nullopt, std::nullopt);
  const struct {
    const char* rule;
    std::string query;
    Outcome outcome;
    std::string code;    // the area code read (Outcome::kNoData, kNotAreaCode)
    std::string mobile;  // the mobile number read (Outcome::kMobile)
  } rows[] = {
      {"code and number with a dash, as before", "0519-88888888", Outcome::kNoData, "0519", ""},
      {"code and short number with a dash, as before", "0519-8888", Outcome::kNoData, "0519", ""},
      {"brackets round the code", "(0519)88888888", Outcome::kNoData, "0519", ""},
      {"brackets, then blanks between groups", "(0519) 8888 8888", Outcome::kNoData, "0519", ""},
      {"blanks before the bracket; a three-digit code", " (010)12345678", Outcome::kNoData, "010", ""},
      {"full-width brackets and digits (UTF-8)", "（０５１９）８８８８８８８８", Outcome::kNoData, "0519", ""},
      {"full-width brackets and digits (GBK)", "\xA3\xA8\xA3\xB0\xA3\xB5\xA3\xB1\xA3\xB9\xA3\xA9" "88888888",
       Outcome::kNoData, "0519", ""},  // （０５１９）
      {"a dash inside the brackets still splits there", "(0519-8888)", Outcome::kNoData, "0519", ""},
      {"a code in brackets that does not exist says so", "(0700)1234", Outcome::kNotAreaCode, "0700", ""},
      {"a whole mobile number in brackets stays a mobile number", "(139) 1234 5678", Outcome::kMobile, "",
       "13912345678"},
      {"a whole mobile number with dashes, as before", "139-1234-5678", Outcome::kMobile, "", "13912345678"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const AreaCodeAnswer answer = none.area_code(row.query);
    EXPECT_EQ(answer.outcome, row.outcome);
    EXPECT_EQ(answer.area_code, row.code);
    EXPECT_EQ(answer.mobile.number, row.mobile);
  }
}

TEST(PhoneKindTest, MissingDataStillAnswersAndSaysSo) {
  const testing::ScratchDir dir;
  std::string error;
  const auto kind = load_phone_kind(dir.path(), error);
  ASSERT_NE(kind, nullptr) << error;
  for (const std::string& line : kind->report()) EXPECT_NE(line.find("not installed"), std::string::npos) << line;
  // The carrier still comes from the number block.
  EXPECT_EQ(mobile_window_text(mobile_page(*kind, "1391234").body).value_or(""),
            window_lines("1391234",
                         "\xBA\xC5\xC2\xEB\xB9\xE9\xCA\xF4\xB5\xD8\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0",  // 号码归属地数据未安装
                         kChinaMobile, "", ""));
  EXPECT_EQ(area_text(*kind, "0519-1").body, "\xC7\xF8\xBA\xC5\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0");  // 区号数据未安装
  EXPECT_EQ(get(*kind, "/api/mobile", "number=1391234").status, 503);
  EXPECT_EQ(get(*kind, "/api/area-code", "code=0519").status, 503);
}

TEST(PhoneKindTest, CorruptFileStopsTheLoadNamingIt) {
  const struct {
    const char* rule;
    std::string file, bytes;
  } rows[] = {
      {"empty archive", "phone2region.zdb", ""},
      {"truncated BSON document", "geocodes-zh-86.bson", testing::make_bson({{"10", "x"}, {"20", "y"}}).substr(0, 12)},
      {"empty BSON file", "carrier-zh-86.bson", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const testing::ScratchDir dir;
    const std::string path = dir.write(row.file, row.bytes);
    std::string error;
    EXPECT_EQ(load_phone_kind(dir.path(), error), nullptr);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace chaxun::sites::phone
