// Look-ups of the ID card and postal kinds of chaxun-sites, on the real data
// files (CHAXUN_DATA_DIR). The baseline is a bare binary search over the
// sorted codes in the same run: what a region look-up cannot beat.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "encoding/lossy_text.h"
#include "service/idcard/region_codes.h"
#include "service/postal/postal_codes.h"
#include "service/postal/postal_page.h"

namespace {

using namespace chaxun::sites;

std::string data_path(const char* name) {
  const char* dir = std::getenv("CHAXUN_DATA_DIR");
  return std::string(dir != nullptr ? dir : "data") + "/" + name;
}

const RegionCodes* regions() {
  static const std::optional<RegionCodes> codes = [] {
    std::string error;
    return RegionCodes::load(data_path("areacodes.csv"), error);
  }();
  return codes ? &*codes : nullptr;
}

const PostalCodes* postal() {
  static const std::optional<PostalCodes> codes = [] {
    std::string error;
    return PostalCodes::load(data_path("region-zip.csv"), error);
  }();
  return codes ? &*codes : nullptr;
}

// The region codes, or nullptr after marking the run skipped.
const RegionCodes* regions_or_skip(benchmark::State& state) {
  if (regions() == nullptr) state.SkipWithError("areacodes.csv not found (set CHAXUN_DATA_DIR)");
  return regions();
}

// The postal codes, or nullptr after marking the run skipped.
const PostalCodes* postal_or_skip(benchmark::State& state) {
  if (postal() == nullptr) state.SkipWithError("region-zip.csv not found (set CHAXUN_DATA_DIR)");
  return postal();
}

// Codes asked for, spread over the table, with years spread over 1981-2024.
std::vector<std::pair<std::uint32_t, int>> queries() {
  static const std::vector<std::pair<std::uint32_t, int>> list = [] {
    std::vector<std::pair<std::uint32_t, int>> out;
    const std::uint32_t codes[] = {110101, 500228, 512221, 130102, 440305, 650107, 210102, 320583, 990101, 420100};
    for (int i = 0; i < 1024; ++i) out.emplace_back(codes[i % 10], 1981 + (i * 7) % 44);
    return out;
  }();
  return list;
}

// Runs `work(codes, code, year)` over the queries in turn.
template <typename Work>
void over_queries(benchmark::State& state, Work work) {
  const RegionCodes* codes = regions_or_skip(state);
  if (codes == nullptr) return;
  const auto& q = queries();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [code, year] = q[i++ & 1023];
    work(*codes, code, year);
  }
}

void BM_RegionInForce(benchmark::State& state) {
  over_queries(state, [](const RegionCodes& codes, std::uint32_t code, int year) {
    benchmark::DoNotOptimize(codes.in_force(code, year));
  });
}
BENCHMARK(BM_RegionInForce);

void BM_RegionInForce_BaseBinarySearch(benchmark::State& state) {
  const RegionCodes* codes = regions_or_skip(state);
  if (codes == nullptr) return;
  std::vector<std::uint32_t> sorted;
  for (std::uint32_t c = 110000; sorted.size() < codes->record_count(); c += 97) sorted.push_back(c);
  const auto& q = queries();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), q[i++ & 1023].first));
  }
}
BENCHMARK(BM_RegionInForce_BaseBinarySearch);

// The whole place-of-issue work for one number: the record, its full name
// as of that year and the present places with theirs.
void BM_RegionIssueAndPresent(benchmark::State& state) {
  over_queries(state, [](const RegionCodes& codes, std::uint32_t code, int year) {
    if (const RegionRecord* r = codes.in_force(code, year)) {
      benchmark::DoNotOptimize(codes.full_name(*r, year));
      for (const RegionRecord* now : codes.present(*r, year)) {
        benchmark::DoNotOptimize(codes.full_name(*now, codes.last_year()));
      }
    }
  });
}
BENCHMARK(BM_RegionIssueAndPresent);

void BM_PostalByCode(benchmark::State& state) {
  const PostalCodes* codes = postal_or_skip(state);
  if (codes == nullptr) return;
  const std::string asked[] = {"405200", "100000", "610041", "123456"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(codes->by_code(asked[i++ & 3]));
}
BENCHMARK(BM_PostalByCode);

// A place name: a scan of every place (exact, then without suffix).
void BM_PostalByName(benchmark::State& state) {
  const PostalCodes* codes = postal_or_skip(state);
  if (codes == nullptr) return;
  const std::string scope = chaxun::gbk_to_utf8_lossy("\xD6\xD8\xC7\xEC\xCA\xD0");  // 重庆市
  const std::string place = chaxun::gbk_to_utf8_lossy("\xC1\xBA\xC6\xBD");          // 梁平
  for (auto _ : state) benchmark::DoNotOptimize(codes->find({scope}, place, false));
}
BENCHMARK(BM_PostalByName);

// The whole answer to the program's sample "重庆市 梁平县", page body included.
void BM_PostalSamplePage(benchmark::State& state) {
  const PostalCodes* codes = postal_or_skip(state);
  if (codes == nullptr) return;
  const auto words = postal_words(chaxun::gbk_to_utf8_lossy("\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(postal_list_body(answer_postal(words, codes, regions(), true)));
  }
}
BENCHMARK(BM_PostalSamplePage);

// Names run together, split anew: a place found with one split
// ("北京市东城区"), and the worst case, 32 characters of area names that
// name no place, where every split into up to three names is tried.
void BM_PostalRunTogether(benchmark::State& state) {
  const PostalCodes* codes = postal_or_skip(state);
  if (codes == nullptr) return;
  std::string run = "北京市东城区";
  if (state.range(0) == 1) {
    run.clear();
    while (run.size() < 32 * 3) run += "重庆";
  }
  const std::vector<std::string> words = {run};
  for (auto _ : state) benchmark::DoNotOptimize(answer_postal(words, codes, regions(), false));
}
BENCHMARK(BM_PostalRunTogether)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
