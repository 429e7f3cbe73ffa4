// The two CSV readers of the service over arbitrary bytes. The first byte
// picks the table (even: areacodes.csv, the region codes; odd: region-zip.csv,
// the postal codes); the rest is the file. A refused file's error names it; an
// accepted one answers its look-ups consistently with its own rows.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "service/idcard/csv_table.h"
#include "service/idcard/region_codes.h"
#include "service/postal/postal_codes.h"

using namespace chaxun::sites;

namespace {

const std::string kName = "fuzz.csv";
constexpr std::size_t kChecked = 64;  // records looked at per input

// The table the reader builds from `bytes`, and the rows it was built from.
template <typename Table>
std::optional<Table> parse(std::string_view bytes, CsvTable& rows) {
  std::string error;
  auto table = parse_csv(bytes, kName, Table::header(), error);
  if (table) {
    for (const auto& row : table->rows) FUZZ_CHECK(row.size() == Table::header().size());
    rows = *table;
    auto result = Table::from_table(std::move(*table), kName, error);
    if (result) return result;
  }
  FUZZ_CHECK(error.rfind(kName, 0) == 0);
  return std::nullopt;
}

template <typename T>
bool holds(const std::vector<const T*>& found, const T* wanted) {
  for (const T* p : found) {
    if (p == wanted) return true;
  }
  return false;
}

void check_regions(std::string_view bytes) {
  CsvTable rows;
  const auto regions = parse<RegionCodes>(bytes, rows);
  if (!regions) return;
  FUZZ_CHECK(regions->record_count() >= regions->code_count());
  std::set<std::uint32_t> codes;
  for (const auto& row : rows.rows) {
    if (codes.size() == kChecked) break;
    const auto code = parse_region_code(row[0]);
    FUZZ_CHECK(code.has_value());  // a row whose code is not six digits is refused
    codes.insert(*code);
  }
  // Walk some codes through every look-up.
  for (const std::uint32_t code : codes) {
    const RegionRecord* latest = regions->latest(code);
    FUZZ_CHECK(latest != nullptr && latest->code == code);
    for (const int year : {0, 1980, latest->first_year, latest->end_year, regions->last_year(), 9999}) {
      bool exact = false;
      const RegionRecord* r = regions->in_force(code, year, &exact);
      FUZZ_CHECK(r != nullptr && r->code == code);
      (void)regions->full_name(*r, year);
      const auto present = regions->present(*r, year, 8);
      FUZZ_CHECK(present.size() <= 8);
      std::set<std::uint32_t> seen;
      for (const RegionRecord* p : present) FUZZ_CHECK(p != nullptr && p->in_use && seen.insert(p->code).second);
    }
    FUZZ_CHECK(holds(regions->named(latest->name), latest));
    for (const RegionSuccessor& s : latest->successors) FUZZ_CHECK(holds(regions->predecessors(s.code), latest));
  }
}

void check_postal(std::string_view bytes) {
  CsvTable rows;
  const auto postal = parse<PostalCodes>(bytes, rows);
  if (!postal) return;
  FUZZ_CHECK(postal->rows_read() == postal->places().size() + postal->dropped().size());
  std::size_t n = 0;
  for (const PostalPlace& place : postal->places()) {
    if (++n > kChecked) break;
    FUZZ_CHECK(place.code.size() == 6 && place.code.find_first_not_of("0123456789") == std::string::npos);
    FUZZ_CHECK(holds(postal->by_code(place.code), &place));
    for (const bool whole : {false, true}) {
      for (const PostalPlace* p : postal->find({place.province}, place.county, whole)) FUZZ_CHECK(p != nullptr);
      for (const PostalPlace* p : postal->find({place.province, place.city}, place.county, whole)) {
        FUZZ_CHECK(p != nullptr);
      }
    }
    (void)postal->is_province(place.province);
    (void)postal->is_province(place.county);
  }
  FUZZ_CHECK(postal->by_code("12345").empty() && postal->by_code("1234567").empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    check_regions(bytes);
  } else {
    check_postal(bytes);
  }
  return 0;
}
