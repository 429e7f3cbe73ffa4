// County-level postal codes (region-zip.csv, 2019): read, cleaned, searched by
// code and by place name. Read once at start, then only read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "service/idcard/csv_table.h"
#include "service/idcard/region_codes.h"

namespace chaxun::sites {

// One place with its postal code; texts UTF-8 as the file writes them.
struct PostalPlace {
  std::string province;
  std::string city;    // the prefecture-level city (the province again for the four municipalities)
  std::string county;  // the county; equal to city on the city's own row
  std::string code;    // six ASCII digits
};

// A row the cleaning left out, and why (English, for the start-up report).
struct DroppedRow {
  enum class Kind {
    kMalformed,           // the code is not six digits, or a name is missing
    kAdministrativeCode,  // the code is the place's own administrative division code
    kOutsideProvince,     // the code lies outside the postal range of the row's province
    kDuplicate,           // repeats an earlier row
  };
  std::size_t row = 0;  // 1-based, the header being row 1
  std::string reason;
  Kind kind = Kind::kMalformed;
};

// Whether a six-digit postal code may belong to a place of `province` and
// `city` (UTF-8, as region-zip.csv writes them). The first two digits of a
// postal code name one province's range (10 北京, 01-02 内蒙古, 61-64 四川,
// ...); a few places are served from a neighbouring province's offices and
// carry its codes (兴安盟 137, 阿拉善盟 735/737/750, 嵊泗 202, ...), which
// are allowed for their city alone. False for any code of no province
// (99xxxx, 00xxxx) and for a province the table does not know.
bool in_postal_range(std::string_view code, std::string_view province, std::string_view city);

// Place names without their administrative suffix: "梁平县" -> "梁平",
// "重庆市" -> "重庆", "广西壮族自治区" -> "广西壮族" (UTF-8). A name whose rest would
// be shorter than two characters is returned whole ("沧县", "城区").
std::string_view place_base(std::string_view name);
// True when `query` names `name`: equal, or `query` carries no suffix and is
// the base of `name` ("重庆" names "重庆市", "梁平" names "梁平县").
bool names_place(std::string_view query, std::string_view name);

class PostalCodes {
 public:
  static const std::vector<std::string_view>& header();

  // Reads region-zip.csv. Cleaning, in this order: a row whose code is not
  // exactly six digits ("890至896", "4453011", the three-digit codes of
  // Taiwan) or that lacks a name is dropped as malformed; with `regions`, a
  // row whose code is an administrative division code its county carries in
  // its province (镜湖区 340202) is dropped; a row whose code is not
  // in_postal_range() of its province and city (999999, 青海 617000) is
  // dropped; a row repeating an earlier kept row's province, city, county and
  // code (the file repeats districts with other coordinates) is dropped as a
  // duplicate. Each dropped row is kept in dropped(). nullopt with `error`
  // naming the file when it cannot be read, is not the expected CSV or keeps
  // no row.
  static std::optional<PostalCodes> load(const std::string& path, std::string& error,
                                         const RegionCodes* regions = nullptr);
  static std::optional<PostalCodes> from_table(CsvTable table, const std::string& name, std::string& error,
                                               const RegionCodes* regions = nullptr);

  const std::vector<PostalPlace>& places() const { return places_; }
  const std::vector<DroppedRow>& dropped() const { return dropped_; }
  std::size_t rows_read() const { return rows_read_; }

  // The places a six-digit code serves, in file order; empty for any other text.
  std::vector<const PostalPlace*> by_code(std::string_view code) const;
  // The places whose codes start with `prefix` (digits), in code order; empty
  // for an empty prefix.
  std::vector<const PostalPlace*> by_code_prefix(std::string_view prefix) const;
  // The places standing for a code no row carries. The digits of a postal
  // code narrow down: province (two), postal zone, mostly one city (three),
  // county office (four). A code ending in "00" stands for its county office:
  // the places whose codes share its first four digits (天津 300100: 河东区
  // 300171, 南开区 300110, ...). When there are none and it ends in "000" it
  // stands for its zone: the cities of the places whose codes share its first
  // three digits (海口 570000: 570100, 570203, 570300), each as its own row
  // when it has one, else as its first such place. Empty when a row carries
  // the code, it does not end in "00", or no place shares those digits.
  std::vector<const PostalPlace*> places_of_area_code(std::string_view code) const;

  // The places named `place` inside every one of `scope` (each must name the
  // place's province or city). Counties come first: exact names, then, when
  // none is exact, names `place` is the base of. When no county matches, a
  // city's rows: with `whole_city` all of them (its own row first), else its
  // own row only. Empty when nothing matches.
  std::vector<const PostalPlace*> find(const std::vector<std::string>& scope, std::string_view place,
                                       bool whole_city) const;

  // True when `name` names a province and nothing below it.
  bool is_province(std::string_view name) const;
  // True when `name` names a province or a city of the file, by its full name
  // or its base (what find() accepts in `scope`). O(1).
  bool names_area(std::string_view name) const;

 private:
  PostalCodes() = default;
  // The lengths of the bases of a place's names (a base is a prefix of its
  // name), kept beside it to compare without work.
  struct Bases {
    std::size_t province, city, county;
  };
  std::vector<PostalPlace> places_;
  std::vector<Bases> bases_;  // one per place
  // Place indexes by county and by city, under the full name and its base
  // (a city's own row only under the city), in file order.
  using Index = std::unordered_map<std::string, std::vector<std::size_t>>;
  Index county_, county_base_, city_, city_base_;
  std::unordered_set<std::string> area_names_, area_bases_;  // provinces and cities
  std::vector<std::pair<std::string, std::size_t>> by_code_;  // sorted (code, place index)
  std::vector<DroppedRow> dropped_;
  std::size_t rows_read_ = 0;
};

}  // namespace chaxun::sites
