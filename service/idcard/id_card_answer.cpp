#include "service/idcard/id_card_answer.h"

#include <algorithm>
#include <cstdio>

#include "encoding/lossy_text.h"
#include "service/common/json_writer.h"
#include "service/common/page_words.h"
#include "service/common/utf8_characters.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kMale = "男";
constexpr std::string_view kFemale = "女";
constexpr std::string_view kUnreadable = "无法识别";
constexpr std::string_view kYear = "年";
constexpr std::string_view kMonth = "月";
constexpr std::string_view kDay = "日";
constexpr std::string_view kNoSuchDate = "（无此日期）";
constexpr std::string_view kChecksFailed = "校验未通过：";
constexpr std::string_view kWrongLength = "号码应为15位或18位，现为";
constexpr std::string_view kDigits = "位";
constexpr std::string_view kBadCharacters = "号码含有不允许的字符";
constexpr std::string_view kBadDate = "出生日期无效";
constexpr std::string_view kCheckShouldBe = "校验码应为";
constexpr std::string_view kCheckIs = "，号码中为";
constexpr std::string_view kRegionCode = "地区代码";
constexpr std::string_view kNotInData = "不在数据中";
constexpr std::string_view kNotInstalled = "地区数据未安装（areacodes.csv）";
constexpr std::string_view kNoPresent = "数据中无现行区划";
constexpr std::string_view kUnknownRegion = "未知地区";
// The year the codes of the first ID cards were given out in.
constexpr int kFirstIssueYear = 1984;

std::string two_digits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// Codes that were given out on ID cards although areacodes.csv, which follows
// the civil-affairs list, does not carry them (for the years they were used):
// the statistical editions of the code list held them for years. 大兴安岭's
// districts 加格达奇, 松岭, 新林 and 呼中 (232701-232704; 232701 is 漠河市
// from 2018 on), 泰安's 岱岳区 before it became 370911 (370903), 三沙's
// three island groups before 2020 (460321-460323) and the second numbering
// of Hainan's directly governed counties (469034-469039). Named by their city
// or province like the 市辖区 codes.
constexpr std::uint32_t kUnlistedIssuedCodes[] = {232701, 232702, 232703, 232704, 370903, 460321, 460322,
                                                  460323, 469034, 469035, 469036, 469037, 469038, 469039};

// The 市辖区 code of a prefecture-level city: the city's urban districts as a
// whole, xxxx01. Given out on ID cards but listed by no data file; only cities
// have it (no 地区, 州 or 盟 ever did), so a code under a prefecture that was
// never a city is not one.
bool is_city_districts_code(const RegionCodes& codes, std::uint32_t code) {
  if (code % 100 != 1) return false;
  const auto cities = codes.records_of(code - 1);
  return std::any_of(cities.begin(), cities.end(), [](const RegionRecord& r) {
    return r.level == RegionLevel::kPrefecture && std::string_view(r.name).ends_with("市");
  });
}

// The record that names a code the data does not carry for `year`: its city,
// or for a code under no listed city (Hainan's 4690xx) its province.
const RegionRecord* named_by_city(const RegionCodes& codes, std::uint32_t code, int year) {
  for (std::uint32_t wider : {code / 100 * 100, code / 10000 * 10000}) {
    const RegionRecord* r = codes.in_force(wider, year);
    if (r != nullptr && r->level != RegionLevel::kCounty) return r;
  }
  return nullptr;
}

// Names the place of issue (and the present places) from the region code.
void name_places(IdCardAnswer& a, const RegionCodes& codes) {
  const std::uint32_t code = *parse_region_code(*a.id.region_code);
  int year = a.id.birth ? std::max(a.id.birth->year, kFirstIssueYear) : codes.last_year();
  year = std::min(year, codes.last_year());
  bool exact = false;
  const RegionRecord* record = codes.in_force(code, year, &exact);
  // A city's 市辖区 code names the city in the years no county of its own held
  // it (232701 was 大兴安岭's 加格达奇区 before it became 漠河市 in 2018).
  if ((record == nullptr || !exact) && is_city_districts_code(codes, code)) {
    record = named_by_city(codes, code, year);
  } else if ((record == nullptr || !exact) &&
             std::find(std::begin(kUnlistedIssuedCodes), std::end(kUnlistedIssuedCodes), code) !=
                 std::end(kUnlistedIssuedCodes)) {
    record = named_by_city(codes, code, year);
  }
  if (record == nullptr) {
    // Unknown county: the province and prefecture may still be known.
    for (std::uint32_t wider : {code / 100 * 100, code / 10000 * 10000}) {
      if (wider == code) continue;
      if (const RegionRecord* r = codes.in_force(wider, year)) {
        a.issue_place = codes.full_name(*r, year);
        a.name_year = year;
        break;
      }
    }
    a.problems.push_back(std::string(kRegionCode) + *a.id.region_code + std::string(kNotInData));
    return;
  }
  a.region_known = true;
  a.name_year = year;
  a.issue_place = codes.full_name(*record, year);
  for (const RegionRecord* now : codes.present(*record, year)) {
    a.present_places.emplace_back(now->code, codes.full_name(*now, codes.last_year()));
  }
}

}  // namespace

std::string printable_number(std::string_view input) {
  std::string out;
  // Each character, one byte or several, gives one byte: itself or "?".
  for (std::string_view ch : utf8_characters(utf8_prefix(input, 40))) {
    const char c = ch[0];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    out += ch.size() == 1 && alnum ? c : '?';
  }
  return out;
}

IdCardAnswer answer_id_card(std::string_view input, const RegionCodes* codes, const CivilDate& today) {
  IdCardAnswer a;
  a.id = parse_id_number(input, today);
  a.data_installed = codes != nullptr;
  const IdNumber& id = a.id;

  a.sex = id.male ? std::string(*id.male ? kMale : kFemale) : std::string(kUnreadable);
  if (id.birth) {
    a.birth = std::to_string(id.birth->year) + std::string(kYear) + two_digits(id.birth->month) + std::string(kMonth) +
              two_digits(id.birth->day) + std::string(kDay) + (id.birth_ok ? "" : std::string(kNoSuchDate));
  } else {
    a.birth = std::string(kUnreadable);
  }

  if (!id.length_ok) {
    a.problems.push_back(std::string(kWrongLength) + std::to_string(id.length) + std::string(kDigits));
  } else if (!id.characters_ok) {
    a.problems.push_back(std::string(kBadCharacters));
  }
  if (id.region_code && codes != nullptr) name_places(a, *codes);
  if (id.birth && !id.birth_ok) a.problems.push_back(std::string(kBadDate));
  if (!id.check_ok()) {
    a.problems.push_back(std::string(kCheckShouldBe) + std::string(1, *id.check_expected) + std::string(kCheckIs) +
                         printable_number(std::string(1, *id.check_given)));
  }

  if (codes == nullptr) {
    a.issue = std::string(kNotInstalled);
    a.present = std::string(kNotInstalled);
  } else {
    a.issue = a.issue_place.empty() ? (id.region_code ? std::string(kUnknownRegion) : std::string(kUnreadable)) : a.issue_place;
    std::vector<std::string> names;
    for (const auto& place : a.present_places) names.push_back(place.second);
    a.present = !names.empty()        ? join(names, std::string(kFullWidthSemicolon))
                : a.region_known      ? std::string(kNoPresent)
                : id.region_code      ? std::string(kUnknownRegion)
                                      : std::string(kUnreadable);
  }
  if (!a.problems.empty()) a.issue += std::string(kFullWidthOpen) + std::string(kChecksFailed) + join(a.problems, std::string(kFullWidthSemicolon)) + std::string(kFullWidthClose);
  return a;
}

void write_id_card_json(const IdCardAnswer& a, const RegionCodes* codes, std::string& out) {
  // Members in name order (the order the API has always written).
  const IdNumber& id = a.id;
  JsonWriter json(out);
  json.begin_object();
  if (id.birth) {
    json.field("birth_date", std::to_string(id.birth->year) + "-" + two_digits(id.birth->month) + "-" +
                                 two_digits(id.birth->day));
  } else {
    json.key("birth_date").null();
  }
  json.key("checks").begin_object();
  json.field("birth_date", id.birth_ok).field("characters", id.characters_ok);
  json.field("check_character", id.check_ok()).key("check_character_expected");
  if (id.check_expected) {
    json.string(std::string_view(&*id.check_expected, 1));
  } else {
    json.null();
  }
  json.field("length", id.length_ok).key("region");
  if (a.data_installed) {
    json.boolean(a.region_known);
  } else {
    json.null();
  }
  json.end_object();
  json.key("data_date");
  if (codes != nullptr) {
    json.string(std::to_string(codes->last_year()));
  } else {
    json.null();
  }
  if (!a.data_installed) json.field("error", "areacodes.csv is not installed");
  json.field("id", printable_number(id.number));
  if (id.upgraded) json.field("id18", *id.upgraded);
  json.key("issue_place");
  if (a.issue_place.empty()) {
    json.null();
  } else {
    json.string(a.issue_place);
  }
  json.key("lines").begin_array().string(a.sex).string(a.birth).string(a.issue).string(a.present).end_array();
  json.key("names_as_of");
  if (a.name_year == 0) {
    json.null();
  } else {
    json.integer(a.name_year);
  }
  json.key("present_places").begin_array();
  for (const auto& [code, name] : a.present_places) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(code));
    json.begin_object().field("code", std::string_view(digits)).field("name", name).end_object();
  }
  json.end_array();
  json.key("problems").strings(a.problems);
  json.key("region_code");
  if (id.region_code) {
    json.string(*id.region_code);
  } else {
    json.null();
  }
  json.key("sex");
  if (id.male) {
    json.string(*id.male ? "男" : "女");
  } else {
    json.null();
  }
  json.field("source", "areacodes.csv (github.com/yescallop/areacodes, CC0 1.0)");
  json.field("valid", a.problems.empty() && a.data_installed);
  json.end_object();
}

}  // namespace chaxun::sites
