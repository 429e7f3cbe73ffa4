// The ID card kind's answer to one number and its JSON (UTF-8). Pure: data
// and the current date come in as arguments. The page is id_card_page.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/idcard/id_number.h"
#include "service/idcard/region_codes.h"

namespace chaxun::sites {

struct IdCardAnswer {
  IdNumber id;
  // The four values the window shows, UTF-8, each one line.
  std::string sex;           // 男 / 女 / 无法识别
  std::string birth;         // 1990年01月01日, with （无此日期） when it does not exist
  std::string issue;         // the place of issue, then （校验未通过：...） naming every failed check
  std::string present;       // the present place(s), "；"-separated
  // The same in parts, for JSON.
  std::string issue_place;   // names only; empty when unknown
  int name_year = 0;         // the year whose names issue_place gives; 0 when no region was found
  std::vector<std::pair<std::uint32_t, std::string>> present_places;  // code, names
  std::vector<std::string> problems;  // one UTF-8 sentence per failed check
  bool region_known = false;
  bool data_installed = false;
};

// The answer for `input` (the userid value as received, any bytes). `codes`
// null means areacodes.csv is not installed: sex and date are still read and
// the place lines say the data is missing. The place of issue is named as in
// the year of birth, or 1984 for numbers of people born earlier (when the
// codes of that time were first given out), as far as the data goes.
IdCardAnswer answer_id_card(std::string_view input, const RegionCodes* codes, const CivilDate& today);

// The answer as one compact JSON object (UTF-8, no line end, members in name
// order) appended to `out`: id, valid, sex, birth_date, region_code,
// issue_place, names_as_of, present_places [{code, name}], checks, problems,
// id18 (for an upgraded 15-digit number), lines (the four lines), source,
// data_date ("error" when areacodes.csv is not installed).
void write_id_card_json(const IdCardAnswer& answer, const RegionCodes* codes, std::string& out);

// `input` (UTF-8) reduced to what may be shown of a number on a page: ASCII
// letters and digits kept, any other character (a UTF-8 lead byte with its
// continuation bytes, or a stray byte) as one "?", at most 40 characters.
std::string printable_number(std::string_view input);

}  // namespace chaxun::sites
