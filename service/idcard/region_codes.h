// The administrative division codes of the PRC from 1981 on (areacodes.csv):
// every county-level-and-above code with its names, the years it was in force
// and the codes that took over its area. Read once at start, then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/idcard/csv_table.h"

namespace chaxun::sites {

enum class RegionLevel { kProvince, kPrefecture, kCounty };

// One code taking over (part of) an area. `year` is the year of that change;
// 0 when the file gives none, which means the record's end year.
struct RegionSuccessor {
  std::uint32_t code = 0;
  int year = 0;
};

// One row of the file: a code with one name over a span of years.
struct RegionRecord {
  std::uint32_t code = 0;
  std::string province;    // UTF-8, as the file writes it
  std::string prefecture;  // UTF-8; empty for provinces and for counties the file marks 直辖
  std::string name;        // UTF-8
  RegionLevel level = RegionLevel::kCounty;
  bool in_use = false;  // still in force (no end year)
  int first_year = 0;   // in force from this year on
  int end_year = 0;     // no longer in force from this year on; 0 while in use
  std::vector<RegionSuccessor> successors;
};

class RegionCodes {
 public:
  // The file's columns, in order (UTF-8).
  static const std::vector<std::string_view>& header();

  // Reads areacodes.csv at `path`. nullopt with `error` naming the file when
  // it cannot be read, is not the expected CSV (header, widths, quoting) or a
  // row holds a code that is not six digits, an unknown level or status, a
  // year that is not four digits, an end year not after the first year, or a
  // successor not written as six digits optionally followed by "[YEAR]".
  static std::optional<RegionCodes> load(const std::string& path, std::string& error);
  // load() for holders that may share one copy: while a table loaded from
  // `path` (the same spelling) is still held, that table again, without
  // reading the file; otherwise a fresh load. nullptr with `error` as load()
  // gives it. Thread-safe.
  static std::shared_ptr<const RegionCodes> load_shared(const std::string& path, std::string& error);
  // The same checks on a table already parsed; `name` names it in errors.
  static std::optional<RegionCodes> from_table(CsvTable table, const std::string& name, std::string& error);

  std::size_t record_count() const { return records_.size(); }
  std::size_t code_count() const { return code_count_; }
  // The latest year the file mentions (a first or an end year).
  int last_year() const { return last_year_; }

  // The record of `code` in force in `year`: the one with first_year <= year
  // < end_year (or still in use). When no record covers that year, the
  // nearest one in time (`exact` then false); nullptr when the code never
  // occurs. O(log n).
  const RegionRecord* in_force(std::uint32_t code, int year, bool* exact = nullptr) const;
  // Every record of `code`, oldest first; empty when it never occurs. O(log n).
  std::span<const RegionRecord> records_of(std::uint32_t code) const;
  // The most recent record of `code`; nullptr when it never occurs.
  const RegionRecord* latest(std::uint32_t code) const;

  // "province prefecture county" as named in `year` (blank-separated, UTF-8):
  // the province and prefecture are the records of the code's first two and
  // four digits in force that year when there are such, else the names the
  // record itself carries; a county under no prefecture has none, a
  // prefecture gives two names and a province one.
  std::string full_name(const RegionRecord& record, int year) const;

  // The records in use today that (part of) the area of `record`, as it was
  // in `year`, now belongs to: the record itself when still in use, and the
  // successors of changes made after `year`, followed through later changes
  // (a renamed code to its new record, also when the file does not list the
  // code as its own successor). Empty when the trail ends at a code
  // no longer in use. At most `limit` records, each code once, in the
  // order found.
  std::vector<const RegionRecord*> present(const RegionRecord& record, int year, std::size_t limit = 8) const;

  // Every record named `name` (UTF-8, exact), in file order of codes.
  std::vector<const RegionRecord*> named(std::string_view name) const;
  // Every record that lists `code` among its successors.
  std::vector<const RegionRecord*> predecessors(std::uint32_t code) const;

 private:
  RegionCodes() = default;
  std::vector<RegionRecord> records_;  // sorted by code, then first_year
  std::vector<std::pair<std::string, std::uint32_t>> names_;        // (name, record index), sorted
  std::vector<std::pair<std::uint32_t, std::uint32_t>> successor_of_;  // (successor code, record index), sorted
  std::size_t code_count_ = 0;
  int last_year_ = 0;
};

// Six ASCII digits as a number; nullopt otherwise.
std::optional<std::uint32_t> parse_region_code(std::string_view text);

}  // namespace chaxun::sites
