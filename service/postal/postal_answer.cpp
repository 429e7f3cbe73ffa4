/*
 * Answers postal code queries. postal_words splits what the user typed into words. answer_postal
 * searches PostalCodes and classifies the result by Shape. postal_rows and write_postal_json
 * render the answer as display rows or as JSON. Name searches go through find_with_renames, which
 * also tries the other names RegionCodes knows for a place, and through find_run_together, which
 * splits names typed without blanks. RegionCodes may be null, and renames and rename notes are
 * then skipped.
 */
#include "service/postal/postal_answer.h"

#include <algorithm>

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "text/ascii.h"
#include "service/common/json_writer.h"
#include "service/common/page_words.h"
#include "service/common/typed_number.h"
#include "service/common/utf8_characters.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kPostalCode = "邮编";
constexpr std::string_view kColon = "：";
constexpr std::string_view kNotFoundOpen = "没有找到“";
constexpr std::string_view kNotFoundClose = "”的邮编";
constexpr std::string_view kEmpty = "请输入邮编或地名";
constexpr std::string_view kNoData = "邮编数据未安装（region-zip.csv）";
constexpr std::string_view kNoStreets =
    "无街道级邮编数据，"
    "只有区县邮编";  // 无街道级邮编数据，只有区县邮编
constexpr std::string_view kProvinceOnly =
    "省级无统一邮编，"
    "请输入市或区县名";  // 省级无统一邮编，请输入市或区县名
constexpr std::string_view kBadCode = "邮编应为6位数字";
constexpr std::string_view kSince = "年起为";
constexpr std::string_view kAnd = "等";
constexpr std::string_view kPlaces = "处";
constexpr std::string_view kFullWidthBlank = "　";                 //　(full-width blank)

// Each search starts again from the beginning, so a mark formed by joining the text around a
// removed one is removed as well.
void erase_all(std::string& text, std::string_view what) {
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// What a user typed, fit to be shown inside a row: at most 30 characters,
// without the marks the program cuts rows at.
std::string echo(std::string text) {
  erase_all(text, u8(site::kPostalMark));
  erase_all(text, u8(site::kPostalListEnd));
  // The text is cut to the byte length of utf8_prefix's first 30 characters, so the cut falls at a
  // character start.
  text.resize(utf8_prefix(text, 30).size());
  return text;
}

}  // namespace

std::string postal_place_name(const PostalPlace& p) {
  std::string out = p.province;
  // A level that repeats the one above is dropped. A province, city and county all of one name
  // gives that name once; province A, city A, county B gives "A B".
  if (p.city != p.province) out += " " + p.city;
  if (p.county != p.city) out += " " + p.county;
  return out;
}

namespace {

bool scope_names(const std::vector<std::string>& scope, const RegionRecord& r) {
  return std::all_of(scope.begin(), scope.end(), [&](const std::string& s) {
    // Every scope word must name the record's province or prefecture; an empty scope matches any
    // record, as all_of on an empty range is true.
    return names_place(s, r.province) || names_place(s, r.prefecture);
  });
}

// "（2016年起为梁平区）" when the place's name is no longer in use in its province
// and one code took it over under another name.
std::string rename_note(const PostalPlace& place, const RegionCodes* regions) {
  if (regions == nullptr) return {};
  const RegionRecord* last = nullptr;
  // Only records with the county's name in the same province count. Any such record still in use
  // means the name is current, and no note is given.
  for (const RegionRecord* r : regions->named(place.county)) {
    if (r->province != place.province) continue;
    if (r->in_use) return {};
    // Among retired records, the one with the latest end_year is kept.
    if (last == nullptr || r->end_year > last->end_year) last = r;
  }
  if (last == nullptr) return {};
  const auto now = regions->present(*last, last->end_year - 1, 2);
  // No note unless present gives exactly one record and its name differs from the place's.
  if (now.size() != 1 || now[0]->name == place.county) return {};
  return std::string(kFullWidthOpen) + std::to_string(last->end_year) + std::string(kSince) + now[0]->name + std::string(kFullWidthClose);
}

// Places named `place` in `scope`, also under the other names the region
// codes know for it (a county renamed a district and the like).
std::vector<const PostalPlace*> find_with_renames(const PostalCodes& codes, const RegionCodes* regions,
                                                  const std::vector<std::string>& scope, const std::string& place,
                                                  bool list) {
  auto found = codes.find(scope, place, list);
  // Renames are tried only when the plain search finds nothing and region data exists.
  if (!found.empty() || regions == nullptr) return found;
  for (const RegionRecord* r : regions->named(place)) {
    // Records outside the given scope are skipped, so a rename in another province cannot answer a
    // scoped query.
    if (!scope_names(scope, *r)) continue;
    std::vector<std::string> other_names;
    // Only a predecessor whose whole area it took over: not one that merely
    // gave it a part (鸠江区 to 镜湖区) or was split among several.
    for (const RegionRecord* before : regions->predecessors(r->code)) {
      const bool whole = !before->in_use && std::all_of(before->successors.begin(), before->successors.end(),
                                                         [&](const RegionSuccessor& s) { return s.code == r->code; });
      if (whole) other_names.push_back(before->name);
    }
    // A retired record also adds, as other names, the names of the records present returns for it
    // at its first year.
    if (!r->in_use) {
      for (const RegionRecord* now : regions->present(*r, r->first_year)) other_names.push_back(now->name);
    }
    for (const std::string& name : other_names) {
      if (name == place) continue;
      std::vector<std::string> narrowed = scope;
      // An unscoped query is narrowed to the record's province, so the other name does not match
      // same-named places elsewhere.
      if (narrowed.empty()) narrowed.push_back(r->province);
      for (const PostalPlace* p : codes.find(narrowed, name, list)) {
        // Duplicates are dropped by pointer, so a place reached under two names is listed once.
        if (std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
      }
    }
  }
  return found;
}

bool all_digits(std::string_view t) { return !t.empty() && all_ascii_digits(t); }

// Names run together longer than this are not split: no province, city and
// county together are longer.
constexpr std::size_t kLongestRun = 32;

// The places `run` (names written without blanks) names when split into one,
// two or three names: the last the place, the others its province or city.
// The fewest names that find a place win; all their splits count.
std::vector<const PostalPlace*> find_run_together(const PostalCodes& codes, const RegionCodes* regions,
                                                  std::string_view run, bool list) {
  const std::vector<std::size_t> at = utf8_character_starts(run);
  // The code takes at to have one more entry than the character count n. An empty run (n == 0) and
  // runs over kLongestRun characters find nothing.
  const std::size_t n = at.size() - 1;
  std::vector<const PostalPlace*> found;
  if (n == 0 || n > kLongestRun) return found;
  const auto add = [&](const std::vector<std::string>& scope, std::size_t from) {
    for (const PostalPlace* p : find_with_renames(codes, regions, scope, std::string(run.substr(at[from])), list)) {
      if (std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
    }
  };
  // The whole run is tried first as one name; the splits below run only while nothing has been
  // found.
  add({}, 0);
  for (std::size_t i = 1; found.empty() && i < n; ++i) {
    const std::string first(run.substr(0, at[i]));
    // Two names: each leading part that names an area scopes the rest. The loop stops after the
    // first split point that finds places.
    if (codes.names_area(first)) add({first}, i);
  }
  for (std::size_t i = 1; found.empty() && i < n; ++i) {
    const std::string first(run.substr(0, at[i]));
    if (!codes.names_area(first)) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      const std::string second(run.substr(at[i], at[j] - at[i]));
      // Three names: the first and second parts must each name an area and the rest is the place.
      // For "ABC", i = 1 and j = 2 give scope A, B and place C. Every j is tried for a given i.
      if (codes.names_area(second)) add({first, second}, j);
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> postal_words(std::string_view text) {
  // A code as typed ("４０５２００", "405 200"): its digits, one word.
  if (std::string digits = number_as_typed(text); all_digits(digits)) return {digits};
  std::string spaced(text);
  const std::string wide = std::string(kFullWidthBlank);
  // Full-width blanks become ASCII blanks, so they split words too.
  for (std::size_t at; (at = spaced.find(wide)) != std::string::npos;) spaced.replace(at, wide.size(), " ");
  std::vector<std::string> words;
  std::size_t start = 0;
  // Runs of separators leave empty pieces, which are skipped: "重庆  梁平" with two blanks gives two
  // words.
  while (start <= spaced.size()) {
    std::size_t end = spaced.find_first_of(" \t\r\n", start);
    if (end == std::string::npos) end = spaced.size();
    if (end > start) words.push_back(spaced.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

PostalAnswer answer_postal(const std::vector<std::string>& words, const PostalCodes* codes,
                           const RegionCodes* regions, bool list) {
  using Shape = PostalAnswer::Shape;
  PostalAnswer a;
  // The echo is built before any check, so every shape, kNoData included, has a query to show.
  a.query = echo(join(words, " "));
  if (codes == nullptr) {
    a.shape = Shape::kNoData;
    return a;
  }
  if (words.empty()) {
    a.shape = Shape::kEmpty;
    return a;
  }
  std::vector<const PostalPlace*> found;
  // Only the first word decides a code search; when it is all digits, the later words are ignored.
  if (all_digits(words[0])) {
    a.by_code = true;
    a.code = words[0];
    // A digit word whose length is not 6, such as the 5 digits "40520", is refused before any
    // lookup.
    if (words[0].size() != 6) {
      a.shape = Shape::kBadCode;
      return a;
    }
    found = codes->by_code(words[0]);
    if (found.empty()) {
      // A 6-digit word that matches no postal code is tried as an area code; by_area records that
      // the match came this way.
      found = codes->places_of_area_code(words[0]);
      a.by_area = !found.empty();
    }
  } else {
    // One word is the place. Two words are a scope and a place. Three or more give two scope
    // words, and the remaining words joined by blanks form the place name.
    if (words.size() == 1) {
      found = find_with_renames(*codes, regions, {}, words[0], list);
    } else if (words.size() == 2) {
      found = find_with_renames(*codes, regions, {words[0]}, words[1], list);
    } else {
      std::vector<std::string> rest(words.begin() + 2, words.end());
      found = find_with_renames(*codes, regions, {words[0], words[1]}, join(rest, " "), list);
    }
    // Next the words are joined without blanks, for names typed as one string or split where no
    // name boundary lies.
    if (found.empty()) found = find_run_together(*codes, regions, join(words, ""), list);
    // A single word that is a province name and found nothing is refused, because the province has
    // no single code.
    if (found.empty() && words.size() == 1 && codes->is_province(words[0])) {
      a.shape = Shape::kProvinceOnly;
      return a;
    }
    // Three or more words and still nothing found: if the first two words find places, the rest is
    // taken as a street the data cannot resolve. list is passed as false here.
    if (found.empty() && words.size() >= 3) {
      found = find_with_renames(*codes, regions, {words[0]}, words[1], false);
      if (!found.empty()) {
        a.shape = Shape::kStreetLevel;
        a.street = echo(join(std::vector<std::string>(words.begin() + 2, words.end()), " "));
      }
    }
  }
  // kStreetLevel was set above and must be kept; every other path ends as found or not found.
  if (a.shape != Shape::kStreetLevel) a.shape = found.empty() ? Shape::kNotFound : Shape::kFound;
  for (const PostalPlace* p : found) a.matches.push_back({p, rename_note(*p, regions)});
  return a;
}

std::vector<std::string> postal_rows(const PostalAnswer& a) {
  using Shape = PostalAnswer::Shape;
  switch (a.shape) {
    case Shape::kNoData: return {std::string(kNoData)};
    case Shape::kEmpty: return {std::string(kEmpty)};
    // a.query is the echo, already stripped of the row marks and capped at 30 characters.
    case Shape::kBadCode: return {a.query + std::string(kColon) + std::string(kBadCode)};
    case Shape::kProvinceOnly: return {a.query + std::string(kColon) + std::string(kProvinceOnly)};
    case Shape::kNotFound: return {std::string(kNotFoundOpen) + a.query + std::string(kNotFoundClose)};
    case Shape::kStreetLevel: {
      std::vector<std::string> counties;
      // Each county gets its note and code, and all of them join into one row with full-width
      // semicolons.
      for (const auto& m : a.matches) counties.push_back(postal_place_name(*m.place) + m.note + " " + m.place->code);
      return {a.query + std::string(kColon) + std::string(kNoStreets) + std::string(kColon) + join(counties, std::string(kFullWidthSemicolon))};
    }
    case Shape::kFound: break;
  }
  std::vector<std::string> rows;
  for (const auto& m : a.matches) rows.push_back(postal_place_name(*m.place) + m.note + std::string(kColon) + m.place->code);
  return rows;
}

void write_postal_json(const PostalAnswer& a, std::string& out) {
  // Members in name order (the order the API has always written).
  static constexpr std::string_view kStatus[] = {"found",        "not_found", "street_level", "province_only",
                                                 "invalid_code", "empty",     "not_installed"};
  JsonWriter json(out);
  json.begin_object().field("by_area_code", a.by_area).field("by_code", a.by_code).key("data_date");
  // data_date is null only when no data is installed.
  if (a.shape == PostalAnswer::Shape::kNoData) {
    json.null();
  } else {
    json.string("2019");
  }
  // lines holds the same rows that postal_rows gives the pages.
  json.key("lines").strings(postal_rows(a));
  json.field("query", a.query).key("results").begin_array();
  for (const auto& m : a.matches) {
    json.begin_object().field("city", m.place->city).field("county", m.place->county).field("note", m.note);
    json.field("postal_code", m.place->code).field("province", m.place->province).end_object();
  }
  json.end_array();
  json.field("source",
             "region-zip.csv (github.com/sfyc23/China-zip-code-latitude-and-longitude, MIT), county level, cleaned");
  // street_level_data is written false for every answer, kStreetLevel included.
  json.field("status", kStatus[static_cast<int>(a.shape)]).field("street_level_data", false).end_object();
}

}  // namespace chaxun::sites
