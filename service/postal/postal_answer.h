// The postal kind's answer to one query, its lines and its JSON (UTF-8). Pure:
// data comes in as arguments. The pages are postal_page.h's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/idcard/region_codes.h"
#include "service/postal/postal_codes.h"

namespace chaxun::sites {

struct PostalMatch {
  const PostalPlace* place = nullptr;
  std::string note;  // UTF-8, e.g. （2016年起为梁平区）; empty when none
};

struct PostalAnswer {
  enum class Shape {
    kFound,         // matches hold the places (by name) or the places a code serves
    kNotFound,      // nothing matches
    kStreetLevel,   // the last word lies below county level: matches hold its county
    kProvinceOnly,  // only a province was named
    kBadCode,       // digits, but not six
    kEmpty,         // nothing asked
    kNoData,        // region-zip.csv is not installed
  };
  Shape shape = Shape::kEmpty;
  bool by_code = false;
  bool by_area = false;  // by a county office's or city's code no row carries (PostalCodes::places_of_area_code)
  std::string code;      // the code asked for (by_code)
  std::string query;   // UTF-8, the words as asked, blank-separated
  std::string street;  // UTF-8, the word below county level (kStreetLevel)
  std::vector<PostalMatch> matches;
};

// The words of a query (`text` UTF-8). A query that is all digits once its
// full-width forms are folded and its number separators dropped
// (number_as_typed: "４０５２００", "405 200", "405-200") is one word, those
// digits. Otherwise blanks (ASCII and full-width) separate the words, empty
// words are dropped and every other character is kept as typed: place names
// are not folded.
std::vector<std::string> postal_words(std::string_view text);

// The answer for `words` (UTF-8). One word: a six-digit code (the places it
// serves; for a code no row carries, the county or city it stands for:
// PostalCodes::places_of_area_code) or a place name. Two words: a place inside a
// province or city. Three: a place inside a province and city, or a county
// followed by an address below county level. Names found nowhere as the
// words split them are tried run together ("北京市东城区", "重庆梁平", "四川
// 成都武侯区"): split anew into a place alone, or within one or two
// provinces or cities, each name with or without its suffix; the fewest
// names that find anything win, and every place they find is listed. `list` asks for every county of a named city
// (the list page) rather than the city's own row. Renamed places are found
// under their other name through `regions` (may be null). `codes` null means
// the data is not installed.
PostalAnswer answer_postal(const std::vector<std::string>& words, const PostalCodes* codes,
                           const RegionCodes* regions, bool list);

// The answer as one compact JSON object (UTF-8, no line end, members in name
// order) appended to `out`: query, status, by_code, by_area_code, results
// [{province, city, county, postal_code, note}], street_level_data, lines
// (postal_rows), source, data_date.
void write_postal_json(const PostalAnswer& answer, std::string& out);

// How a place is named in the answers: province, city and county with a
// blank between, a part equal to the one before it left out ("北京市 东城区").
std::string postal_place_name(const PostalPlace& place);

// The lines the pages show, UTF-8: one per match, or one saying why there is none.
std::vector<std::string> postal_rows(const PostalAnswer& answer);

}  // namespace chaxun::sites
