/*
 * Loads the area code CSV into RegionCodes and answers lookups over it. from_table checks each row
 * against the file's own header and value words. It then sorts the records by code and first year
 * and builds two sorted side indexes: names_ pairs a name with a record index, and successor_of_
 * pairs a successor code with the index of the record that lists it. Every lookup binary-searches
 * these vectors, so records_ must keep the order from_table gives it. load_shared keeps one loaded
 * copy per path while any holder keeps it alive.
 */
#include "service/idcard/region_codes.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "service/common/page_words.h"
#include "text/ascii.h"

namespace chaxun::sites {
namespace {

// The file's own words (its header and its values).
struct Words {
  std::string code = "代码";
  std::string province = "一级行政区";
  std::string prefecture = "二级行政区";
  std::string name = "名称";
  std::string level = "级别";
  std::string status = "状态";
  std::string first = "启用时间";
  std::string end = "变更/弃用时间";
  std::string successors = "新代码";
  std::string directly_governed = "直辖";
  std::string in_use = "在用";
  std::string abolished = "弃用";
  std::string changed = "变更";
  std::string province_level = "省级";
  std::string prefecture_level = "地级";
  std::string county_level = "县级";
  // Views into this object's own members, valid because words() keeps a single static instance;
  // the order matches the row[0] to row[8] indexing in from_table.
  std::vector<std::string_view> header = {code, province, prefecture, name, level, status, first, end, successors};
};

const Words& words() {
  // Built once on first use; function-local static initialization is thread-safe in C++11 and
  // later.
  static const Words w;
  return w;
}

std::optional<int> parse_year(std::string_view text) {
  // Exactly four ASCII digits, so atoi cannot fail or overflow here.
  if (text.size() != 4 || !all_ascii_digits(text)) return std::nullopt;
  return std::atoi(std::string(text).c_str());
}

// "130108[2001];130111" -> {130108, 2001}, {130111, 0}.
std::optional<std::vector<RegionSuccessor>> parse_successors(std::string_view text) {
  std::vector<RegionSuccessor> out;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    std::string_view item = text.substr(0, semicolon);
    // Without a semicolon the rest is the last item; a trailing semicolon ends the loop with no
    // empty item, while ";;" yields an empty item that fails the code check.
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    RegionSuccessor s;
    const auto code = parse_region_code(item.substr(0, 6));
    if (!code) return std::nullopt;
    s.code = *code;
    // After the six-digit code, only "[YYYY]" may follow, six characters in all; anything else
    // rejects the whole field.
    item.remove_prefix(std::min<std::size_t>(6, item.size()));
    if (!item.empty()) {
      if (item.size() != 6 || item.front() != '[' || item.back() != ']') return std::nullopt;
      const auto year = parse_year(item.substr(1, 4));
      if (!year) return std::nullopt;
      s.year = *year;
    }
    out.push_back(s);
  }
  return out;
}

// Orders records and codes by code, for the binary searches over records_.
struct ByCode {
  // Both argument orders are needed because equal_range calls the comparator with the record on
  // either side.
  bool operator()(const RegionRecord& r, std::uint32_t c) const { return r.code < c; }
  bool operator()(std::uint32_t c, const RegionRecord& r) const { return c < r.code; }
};

}  // namespace

// Exactly six ASCII digits; leading zeros only make the value smaller, so "011000" gives 11000.
std::optional<std::uint32_t> parse_region_code(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

const std::vector<std::string_view>& RegionCodes::header() { return words().header; }

std::optional<RegionCodes> RegionCodes::load(const std::string& path, std::string& error) {
  auto table = read_csv_file(path, header(), error);
  if (!table) return std::nullopt;
  return from_table(std::move(*table), path, error);
}

std::shared_ptr<const RegionCodes> RegionCodes::load_shared(const std::string& path, std::string& error) {
  // held keeps weak pointers, so the data is freed when its last holder drops it and is reloaded
  // on the next call; the mutex covers both the map and the load.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const RegionCodes>> held;
  const std::lock_guard lock(mutex);
  std::weak_ptr<const RegionCodes>& slot = held[path];
  if (auto codes = slot.lock()) return codes;
  auto codes = load(path, error);
  if (!codes) return nullptr;
  auto shared = std::make_shared<const RegionCodes>(std::move(*codes));
  slot = shared;
  return shared;
}

std::optional<RegionCodes> RegionCodes::from_table(CsvTable table, const std::string& name, std::string& error) {
  const Words& w = words();
  RegionCodes codes;
  codes.records_.reserve(table.rows.size());
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    auto& row = table.rows[i];
    // Rows are numbered from 2 because the header is row 1; returning nullopt lets each check end
    // with return fail(...).
    const auto fail = [&](const std::string& what) {
      error = name + ": row " + std::to_string(i + 2) + ": " + what;
      return std::nullopt;
    };
    RegionRecord r;
    const auto code = parse_region_code(row[0]);
    if (!code) return fail("code \"" + row[0] + "\" is not six digits");
    r.code = *code;
    r.province = std::move(row[1]);
    // Stored empty for places directly governed by their province, which makes full_name skip the
    // prefecture part.
    r.prefecture = row[2] == w.directly_governed ? std::string() : std::move(row[2]);
    r.name = std::move(row[3]);
    if (row[4] == w.province_level) {
      r.level = RegionLevel::kProvince;
    } else if (row[4] == w.prefecture_level) {
      r.level = RegionLevel::kPrefecture;
    } else if (row[4] == w.county_level) {
      r.level = RegionLevel::kCounty;
    } else {
      return fail("unknown level \"" + row[4] + "\"");
    }
    if (row[5] != w.in_use && row[5] != w.abolished && row[5] != w.changed) {
      return fail("unknown status \"" + row[5] + "\"");
    }
    const auto first = parse_year(row[6]);
    if (!first) return fail("first year \"" + row[6] + "\" is not a year");
    r.first_year = *first;
    if (!row[7].empty()) {
      const auto end = parse_year(row[7]);
      // The end year must be after the first year; an empty cell leaves end_year at zero, meaning
      // still valid.
      if (!end || *end <= r.first_year) return fail("end year \"" + row[7] + "\" is not a year after the first");
      r.end_year = *end;
    }
    // Counts as in use only with the in-use status and no end year.
    r.in_use = row[5] == w.in_use && r.end_year == 0;
    auto successors = parse_successors(row[8]);
    if (!successors) return fail("successor codes \"" + row[8] + "\" are not codes with optional [YEAR]");
    r.successors = std::move(*successors);
    // The latest first or end year in the file, shown by report as the end of the data's range.
    codes.last_year_ = std::max({codes.last_year_, r.first_year, r.end_year});
    codes.records_.push_back(std::move(r));
  }
  // Sorted by code, then first year; stable_sort keeps file order among records that tie on both.
  std::stable_sort(codes.records_.begin(), codes.records_.end(), [](const RegionRecord& a, const RegionRecord& b) {
    return a.code != b.code ? a.code < b.code : a.first_year < b.first_year;
  });
  for (std::uint32_t i = 0; i < codes.records_.size(); ++i) {
    const RegionRecord& r = codes.records_[i];
    // Records of one code are adjacent after sorting, so counting changes of code gives the number
    // of distinct codes.
    if (i == 0 || codes.records_[i - 1].code != r.code) ++codes.code_count_;
    codes.names_.emplace_back(r.name, i);
    for (const RegionSuccessor& s : r.successors) codes.successor_of_.emplace_back(s.code, i);
  }
  // Sorted by name and then index, and by successor code and then index, which the lower_bound
  // searches in named and predecessors rely on.
  std::sort(codes.names_.begin(), codes.names_.end());
  std::sort(codes.successor_of_.begin(), codes.successor_of_.end());
  return codes;
}

const RegionRecord* RegionCodes::in_force(std::uint32_t code, int year, bool* exact) const {
  const auto lo = std::lower_bound(records_.begin(), records_.end(), code,
                                   [](const RegionRecord& r, std::uint32_t c) { return r.code < c; });
  const auto hi = std::upper_bound(lo, records_.end(), code,
                                   [](std::uint32_t c, const RegionRecord& r) { return c < r.code; });
  if (exact != nullptr) *exact = false;
  const RegionRecord* nearest = nullptr;
  int nearest_distance = 0;
  for (auto it = lo; it != hi; ++it) {
    // A zero end year is open-ended, so the range runs to the int maximum.
    const int end = it->end_year == 0 ? std::numeric_limits<int>::max() : it->end_year;
    if (it->first_year <= year && year < end) {
      if (exact != nullptr) *exact = true;
      return &*it;
    }
    // Outside every range, the nearest record wins and ties keep the earlier one: for records
    // 1983-1990 and 1995-open at year 1992, the distances are 1992-1990+1=3 and 1995-1992=3, so
    // the 1983 record is returned with exact false.
    const int distance = year < it->first_year ? it->first_year - year : year - end + 1;
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = &*it;
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::span<const RegionRecord> RegionCodes::records_of(std::uint32_t code) const {
  const auto [lo, hi] = std::equal_range(records_.begin(), records_.end(), code, ByCode{});
  return {lo, hi};
}

const RegionRecord* RegionCodes::latest(std::uint32_t code) const {
  const auto hi = std::upper_bound(records_.begin(), records_.end(), code,
                                   [](std::uint32_t c, const RegionRecord& r) { return c < r.code; });
  // hi is past the last record of code; if the record before it has another code, or there is
  // none, the code is absent.
  if (hi == records_.begin() || std::prev(hi)->code != code) return nullptr;
  // Sorted by first year: the last is the latest, unless an earlier one is still in use.
  for (auto it = std::prev(hi);; --it) {
    if (it->in_use) return &*it;
    if (it == records_.begin() || std::prev(it)->code != code) break;
  }
  // No record of the code is still in use, so the one with the latest first year is returned.
  return &*std::prev(hi);
}

std::string RegionCodes::full_name(const RegionRecord& record, int year) const {
  if (record.level == RegionLevel::kProvince) return record.name;
  bool exact = false;
  // The province code keeps the first two digits, e.g. 420602 gives 420000; the prefecture code
  // keeps four, giving 420600.
  const RegionRecord* province = in_force(record.code / 10000 * 10000, year, &exact);
  // The name in force in year is used only when it matches exactly and has the right level;
  // otherwise the name stored on the record is used.
  std::string out = province != nullptr && exact && province->level == RegionLevel::kProvince ? province->name
                                                                                                : record.province;
  if (record.level == RegionLevel::kCounty && !record.prefecture.empty()) {
    const RegionRecord* prefecture = in_force(record.code / 100 * 100, year, &exact);
    out += ' ';
    out += prefecture != nullptr && exact && prefecture->level == RegionLevel::kPrefecture ? prefecture->name
                                                                                           : record.prefecture;
  }
  out += ' ';
  out += record.name;
  return out;
}

std::vector<const RegionRecord*> RegionCodes::present(const RegionRecord& record, int year, std::size_t limit) const {
  std::vector<const RegionRecord*> out;
  std::set<const RegionRecord*> seen{&record};
  // Breadth-first walk from record; each queue entry carries the year from which that record
  // counts as part of the area.
  std::deque<std::pair<const RegionRecord*, int>> queue{{&record, year}};
  // limit caps the in-use records collected before merging by code, so fewer than limit may be
  // returned.
  while (!queue.empty() && out.size() < limit) {
    const auto [r, since] = queue.front();
    queue.pop_front();
    if (r->in_use && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    for (const RegionSuccessor& s : r->successors) {
      // A successor without its own year takes effect when the parent ends; with neither year, it
      // is skipped.
      const int when = s.year != 0 ? s.year : r->end_year;
      // A part given away before `since` was no longer part of this area then.
      if (when == 0 || when <= since) continue;
      // The successor is looked up as in force in its change year, falling back to its nearest
      // record.
      const RegionRecord* next = in_force(s.code, when);
      // seen stops cycles and keeps two paths from queuing the same record twice.
      if (next == nullptr || !seen.insert(next).second) continue;
      queue.emplace_back(next, when);
    }
    // A record ended by a change of name goes on as the same code's next
    // record, whether or not the file lists the code among its successors
    // (襄樊市 became 襄阳市 under 420600 in 2010).
    if (r->end_year != 0) {
      bool exact = false;
      const RegionRecord* renamed = in_force(r->code, r->end_year, &exact);
      if (exact && renamed != r && seen.insert(renamed).second) queue.emplace_back(renamed, r->end_year);
    }
  }
  // One entry per code: a code reached through two records shows once.
  std::vector<const RegionRecord*> unique;
  for (const RegionRecord* r : out) {
    if (std::none_of(unique.begin(), unique.end(), [&](const RegionRecord* u) { return u->code == r->code; })) {
      unique.push_back(r);
    }
  }
  return unique;
}

// Exact byte match on the name; pointers into records_ sort in index order, which is code and then
// first year.
std::vector<const RegionRecord*> RegionCodes::named(std::string_view name) const {
  std::vector<const RegionRecord*> out;
  auto it = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const auto& entry, std::string_view n) { return entry.first < n; });
  for (; it != names_.end() && it->first == name; ++it) out.push_back(&records_[it->second]);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<const RegionRecord*> RegionCodes::predecessors(std::uint32_t code) const {
  std::vector<const RegionRecord*> out;
  // Starts from (code, 0) to reach the first pair for code; a record listing the same successor
  // twice has adjacent pairs and is added once.
  auto it = std::lower_bound(successor_of_.begin(), successor_of_.end(), std::make_pair(code, std::uint32_t{0}));
  for (; it != successor_of_.end() && it->first == code; ++it) {
    const RegionRecord* r = &records_[it->second];
    if (out.empty() || out.back() != r) out.push_back(r);
  }
  return out;
}

}  // namespace chaxun::sites
