/*
 * Cleans the rows of region-zip.csv into places and indexes them, then answers lookups by code, by
 * code prefix, by an area code no row carries, and by place name within a scope. from_table runs
 * each row through a fixed chain of checks and builds the indexes only after all rows are in. That
 * order keeps bases_ parallel to places_ and lets by_code_ be sorted once. Name matching rests on
 * place_base and AskedName: a word without a suffix may also match a name by its base. Every
 * lookup only reads the indexes, so a loaded PostalCodes is never changed.
 */
#include "service/postal/postal_codes.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "encoding/lossy_text.h"
#include "service/common/utf8_characters.h"
#include "text/ascii.h"

namespace chaxun::sites {
namespace {

// Administrative suffixes, longest first.
const std::vector<std::string>& suffixes() {
  // place_base takes the first suffix that ends a name, so longer suffixes must come before their
  // tails: 自治区 before 区, or "广西壮族自治区" would lose only 区.
  static const std::vector<std::string> list = {
      "特别行政区", "自治区", "自治州", "自治县", "自治旗", "地区",
      "省", "市", "县", "区", "旗", "盟", "州",
  };
  return list;
}

// Exactly six ASCII digits: full-width digits, blanks or other lengths all fail.
bool is_code(std::string_view text) {
  return text.size() == 6 && all_ascii_digits(text);
}

// The postal ranges: the first two digits of a code and the province whose
// offices they belong to (measured on region-zip.csv: each holds the great
// majority of its province's rows).
struct ProvinceRange {
  // Two ASCII digits compare as strings in the same order as numbers, so "05" <= "06" <= "07"
  // holds as text.
  std::string_view first, last;  // two digits, inclusive
  std::string_view province;
};
// The ranges do not overlap, so any two-digit prefix falls in at most one of them, and some
// prefixes (08, 99, 00) fall in none.
constexpr ProvinceRange kProvinceRanges[] = {
    {"01", "02", "内蒙古自治区"}, {"03", "04", "山西省"},         {"05", "07", "河北省"},
    {"10", "10", "北京市"},       {"11", "12", "辽宁省"},         {"13", "13", "吉林省"},
    {"15", "16", "黑龙江省"},     {"20", "20", "上海市"},         {"21", "22", "江苏省"},
    {"23", "24", "安徽省"},       {"25", "27", "山东省"},         {"30", "30", "天津市"},
    {"31", "32", "浙江省"},       {"33", "34", "江西省"},         {"35", "36", "福建省"},
    {"40", "40", "重庆市"},       {"41", "42", "湖南省"},         {"43", "44", "湖北省"},
    {"45", "47", "河南省"},       {"51", "52", "广东省"},         {"53", "54", "广西壮族自治区"},
    {"55", "56", "贵州省"},       {"57", "57", "海南省"},         {"61", "64", "四川省"},
    {"65", "67", "云南省"},       {"71", "72", "陕西省"},         {"73", "74", "甘肃省"},
    {"75", "75", "宁夏回族自治区"}, {"81", "81", "青海省"},       {"83", "84", "新疆维吾尔自治区"},
    {"85", "86", "西藏自治区"},
};

// Places served by a neighbouring province's offices, with the first three
// digits of the codes they carry: 兴安盟 (吉林's 137), 呼伦贝尔's 扎兰屯 and
// 阿荣旗 (黑龙江's 162), 阿拉善盟 (宁夏's 750, 甘肃's 735 and 737), 嵊泗县 of
// 舟山 (上海's 202) and 故城县 of 衡水 (山东's 253).
struct ServedAcross {
  std::string_view province, city, zone;
};
constexpr ServedAcross kServedAcross[] = {
    {"内蒙古自治区", "兴安盟", "137"},   {"内蒙古自治区", "呼伦贝尔市", "162"}, {"内蒙古自治区", "阿拉善盟", "750"},
    {"内蒙古自治区", "阿拉善盟", "735"}, {"内蒙古自治区", "阿拉善盟", "737"},   {"浙江省", "舟山市", "202"},
    {"河北省", "衡水市", "253"},
};

}  // namespace

bool in_postal_range(std::string_view code, std::string_view province, std::string_view city) {
  if (!is_code(code)) return false;
  const std::string_view first = code.substr(0, 2);
  // The loop stops at the first range holding the prefix. If that range belongs to another
  // province, or no range holds it, the code can still pass through kServedAcross. For example,
  // 137xxx lies in 吉林's 13 but is allowed for 兴安盟 of 内蒙古.
  for (const ProvinceRange& r : kProvinceRanges) {
    if (first >= r.first && first <= r.last) {
      if (r.province == province) return true;
      break;
    }
  }
  // Province, city and zone must all match, so 阿拉善盟's 735 is allowed there but not for another
  // city of 内蒙古.
  return std::any_of(std::begin(kServedAcross), std::end(kServedAcross), [&](const ServedAcross& s) {
    return s.province == province && s.city == city && code.starts_with(s.zone);
  });
}

// Only the first matching suffix is stripped, and only when something is left. "梁平县" loses 县 and
// leaves two characters, so "梁平" is returned. "沧县" would leave one character and comes back whole,
// and a bare "市" stays "市".
std::string_view place_base(std::string_view name) {
  for (const std::string& s : suffixes()) {
    if (name.size() > s.size() && name.substr(name.size() - s.size()) == s) {
      const std::string_view rest = name.substr(0, name.size() - s.size());
      return utf8_length(rest) >= 2 ? rest : name;
    }
  }
  return name;
}

namespace {

// A name as asked, with what names_place needs of it worked out once.
struct AskedName {
  // bare is true only for a name with no strippable suffix and at least two characters. A
  // one-character word such as "区" therefore never matches by base.
  explicit AskedName(std::string_view t) : text(t), bare(place_base(t) == t && utf8_length(t) >= 2) {}
  // names_place(text, name) for a name whose base is `base`.
  bool names(std::string_view name, std::string_view base) const { return text == name || (bare && base == text); }
  std::string_view text;
  bool bare;  // carries no suffix: may name a place by its base
};

// A base is always a prefix of its name, so the length kept in Bases recovers it without calling
// place_base again.
std::string_view base(const std::string& name, std::size_t length) { return std::string_view(name).substr(0, length); }

}  // namespace

bool names_place(std::string_view query, std::string_view name) {
  return AskedName(query).names(name, place_base(name));
}

const std::vector<std::string_view>& PostalCodes::header() {
  static const std::vector<std::string_view> h = {"province", "city", "county", "longitude", "latitude", "zipCode"};
  return h;
}

std::optional<PostalCodes> PostalCodes::load(const std::string& path, std::string& error, const RegionCodes* regions) {
  // from_table reads the columns by position: 0 to 2 are the names and 5 is the code. Longitude
  // and latitude are not kept.
  auto table = read_csv_file(path, header(), error);
  if (!table) return std::nullopt;
  return from_table(std::move(*table), path, error, regions);
}

namespace {

// True when `code` is an administrative division code that a county named
// `county` of `province` carries or carried.
bool is_own_division_code(const RegionCodes& regions, std::string_view code, const std::string& province,
                          const std::string& county) {
  // A code that does not parse as a region code is never treated as administrative.
  const auto number = parse_region_code(code);
  if (!number) return false;
  // Every record under the county's name is checked, but only one in the row's own province
  // counts. A county of the same name elsewhere does not.
  const auto named = regions.named(county);
  return std::any_of(named.begin(), named.end(),
                     [&](const RegionRecord* r) { return r->code == *number && r->province == province; });
}

}  // namespace

std::optional<PostalCodes> PostalCodes::from_table(CsvTable table, const std::string& name, std::string& error,
                                                   const RegionCodes* regions) {
  using Kind = DroppedRow::Kind;
  // A row is dropped by the first check it fails, so each dropped row counts under exactly one
  // kind. Only kept rows enter seen, so a duplicate is judged against rows already kept, not
  // against rows dropped for other reasons.
  PostalCodes codes;
  codes.rows_read_ = table.rows.size();
  std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    auto& row = table.rows[i];
    // Built before the names are moved out of the row.
    const std::string where = " (" + row[0] + " " + row[1] + " " + row[2] + ")";
    // i counts data rows from 0 and the header is row 1, so the first data row is reported as row
    // 2.
    const auto drop = [&](const std::string& reason, Kind kind) { codes.dropped_.push_back({i + 2, reason + where, kind}); };
    if (!is_code(row[5])) {
      drop("code \"" + row[5] + "\" is not six digits", Kind::kMalformed);
    } else if (row[0].empty() || row[1].empty() || row[2].empty()) {
      drop("place name missing", Kind::kMalformed);
    } else if (regions != nullptr && is_own_division_code(*regions, row[5], row[0], row[2])) {
      drop("code " + row[5] + " is the place's administrative division code", Kind::kAdministrativeCode);
    } else if (!in_postal_range(row[5], row[0], row[1])) {
      drop("code " + row[5] + " is outside the province's postal range", Kind::kOutsideProvince);
    } else if (!seen.emplace(row[0], row[1], row[2], row[5]).second) {
      drop("duplicate of an earlier row", Kind::kDuplicate);
    } else {
      codes.places_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[5])});
    }
  }
  if (codes.places_.empty()) {
    error = name + ": no row with a six-digit postal code of its province";
    return std::nullopt;
  }
  // The indexes are built only from kept places, so each stored index i refers to places_[i] and
  // bases_[i].
  for (std::size_t i = 0; i < codes.places_.size(); ++i) {
    const PostalPlace& p = codes.places_[i];
    codes.by_code_.emplace_back(p.code, i);
    codes.bases_.push_back({place_base(p.province).size(), place_base(p.city).size(), place_base(p.county).size()});
    // A city's own row (county equal to city) stays out of the county indexes. Counties searched
    // by name never include it; it is reached through city_ instead.
    if (p.county != p.city) {
      codes.county_[p.county].push_back(i);
      codes.county_base_[std::string(place_base(p.county))].push_back(i);
    }
    codes.city_[p.city].push_back(i);
    codes.city_base_[std::string(place_base(p.city))].push_back(i);
    for (const std::string* area : {&p.province, &p.city}) {
      codes.area_names_.insert(*area);
      codes.area_bases_.emplace(place_base(*area));
    }
  }
  // Pairs sort by code and then by place index, so rows sharing a code stay in file order.
  std::sort(codes.by_code_.begin(), codes.by_code_.end());
  return codes;
}

std::vector<const PostalPlace*> PostalCodes::by_code(std::string_view code) const {
  if (!is_code(code)) return {};
  std::vector<const PostalPlace*> out;
  // A six-digit prefix can only match equal six-digit codes, so the results are those rows in
  // by_code_ order.
  for (const PostalPlace* p : by_code_prefix(code)) {
    if (p->code == code) out.push_back(p);
  }
  return out;
}

std::vector<const PostalPlace*> PostalCodes::by_code_prefix(std::string_view prefix) const {
  std::vector<const PostalPlace*> out;
  if (prefix.empty()) return out;
  // lower_bound finds the first code not less than the prefix. Codes sharing the prefix are
  // contiguous in sorted order, so the walk stops at the first code without it. For "3001" it
  // starts at 300110 and stops before any 3002xx.
  auto it = std::lower_bound(by_code_.begin(), by_code_.end(), prefix,
                             [](const auto& entry, std::string_view c) { return entry.first < c; });
  for (; it != by_code_.end() && it->first.starts_with(prefix); ++it) out.push_back(&places_[it->second]);
  return out;
}

std::vector<const PostalPlace*> PostalCodes::places_of_area_code(std::string_view code) const {
  std::vector<const PostalPlace*> out;
  // A code some row carries, or one not ending in "00", is left to by_code and yields nothing
  // here.
  if (!is_code(code) || !code.ends_with("00") || !by_code(code).empty()) return out;
  // For 300100 this takes every code starting 3001. A non-empty result returns at once, even for a
  // code ending in "000".
  out = by_code_prefix(code.substr(0, 4));
  if (!out.empty() || !code.ends_with("000")) return out;
  // Walks codes sharing the first three digits in code order. Each province and city is kept once,
  // at its first place.
  for (const PostalPlace* p : by_code_prefix(code.substr(0, 3))) {
    const auto same_city = [&](const PostalPlace* q) { return q->province == p->province && q->city == p->city; };
    if (std::any_of(out.begin(), out.end(), same_city)) continue;
    const PostalPlace* stand_in = p;
    if (const auto rows = city_.find(p->city); rows != city_.end()) {
      // If the city has its own row in the same province, that row stands in for the city. If
      // there are several, the last one in file order wins.
      for (std::size_t i : rows->second) {
        const PostalPlace& own = places_[i];
        if (own.county == own.city && own.province == p->province) stand_in = &own;
      }
    }
    out.push_back(stand_in);
  }
  return out;
}

// Tries four indexes in turn and stops at the first non-empty result: county by full name, county
// by base (bare words only), city by full name, then city by base.
std::vector<const PostalPlace*> PostalCodes::find(const std::vector<std::string>& scope, std::string_view place,
                                                  bool whole_city) const {
  if (place.empty()) return {};
  std::vector<AskedName> within;
  for (const std::string& s : scope) within.emplace_back(s);
  const AskedName asked(place);
  // The places under `key` in `index` that `keep` accepts and the scope holds.
  const auto collect = [&](const Index& index, std::string_view key, auto&& keep) {
    std::vector<const PostalPlace*> out;
    const auto it = index.find(std::string(key));
    if (it == index.end()) return out;
    for (std::size_t i : it->second) {
      const PostalPlace& p = places_[i];
      const Bases& b = bases_[i];
      if (!keep(p)) continue;
      // Each scope word must name the place's province or city, by full name or base. An empty
      // scope accepts every place.
      if (std::all_of(within.begin(), within.end(), [&](const AskedName& s) {
            return s.names(p.province, base(p.province, b.province)) || s.names(p.city, base(p.city, b.city));
          })) {
        out.push_back(&p);
      }
    }
    return out;
  };
  const auto any = [](const PostalPlace&) { return true; };
  // The city indexes hold a city's own row and its counties' rows. Without whole_city, only the
  // own row is kept.
  const auto own_row_or_all = [&](const PostalPlace& p) { return whole_city || p.county == p.city; };
  auto out = collect(county_, place, any);
  if (out.empty() && asked.bare) out = collect(county_base_, place, any);
  if (out.empty()) out = collect(city_, place, own_row_or_all);
  if (out.empty() && asked.bare) out = collect(city_base_, place, own_row_or_all);
  return out;
}

bool PostalCodes::names_area(std::string_view name) const {
  const std::string key(name);
  // Two hash lookups. The base set is consulted only for a bare word, so "重庆" matches but "重庆县"
  // does not match 重庆市.
  return area_names_.contains(key) || (AskedName(name).bare && area_bases_.contains(key));
}

bool PostalCodes::is_province(std::string_view name) const {
  const AskedName asked(name);
  // Unlike names_area, this scans every place linearly. It stops at the first place whose province
  // the word names.
  for (std::size_t i = 0; i < places_.size(); ++i) {
    if (asked.names(places_[i].province, base(places_[i].province, bases_[i].province))) return true;
  }
  return false;
}

}  // namespace chaxun::sites
