// County-level postal codes (region-zip.csv, 2019): read, cleaned, searched by
// code and by place name. Read once at start, then only read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/idcard/csv_table.h"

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
  std::size_t row = 0;  // 1-based, the header being row 1
  std::string reason;
  bool duplicate = false;  // repeats an earlier row; otherwise malformed
};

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

  // Reads region-zip.csv. Cleaning: a row whose code is not exactly six
  // digits ("890至896", "4453011", the three-digit codes of Taiwan) is dropped;
  // a row repeating an earlier row's province, city, county and code (the file
  // repeats districts with other coordinates) is dropped as a duplicate. Each
  // dropped row is kept in dropped(). nullopt with `error` naming the file when
  // it cannot be read or is not the expected CSV.
  static std::optional<PostalCodes> load(const std::string& path, std::string& error);
  static std::optional<PostalCodes> from_table(CsvTable table, const std::string& name, std::string& error);

  const std::vector<PostalPlace>& places() const { return places_; }
  const std::vector<DroppedRow>& dropped() const { return dropped_; }
  std::size_t rows_read() const { return rows_read_; }

  // The places a six-digit code serves, in file order; empty for any other text.
  std::vector<const PostalPlace*> by_code(std::string_view code) const;

  // The places named `place` inside every one of `scope` (each must name the
  // place's province or city). Counties come first: exact names, then, when
  // none is exact, names `place` is the base of. When no county matches, a
  // city's rows: with `whole_city` all of them (its own row first), else its
  // own row only. Empty when nothing matches.
  std::vector<const PostalPlace*> find(const std::vector<std::string>& scope, std::string_view place,
                                       bool whole_city) const;

  // True when `name` names a province and nothing below it.
  bool is_province(std::string_view name) const;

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
  std::vector<std::pair<std::string, std::size_t>> by_code_;  // sorted (code, place index)
  std::vector<DroppedRow> dropped_;
  std::size_t rows_read_ = 0;
};

}  // namespace chaxun::sites
