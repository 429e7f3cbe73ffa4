// Time per look-up of the phone kind on the real data: the prefix table alone,
// the whole mobile answer (number parsing, table, carrier, city), the same for
// numbers written as people type them ("(+86) 139-1234-5678"), the mobile
// page, and the area-code answer; beside a baseline in the same run, a find in
// a std::unordered_map of the same 517,258 prefixes. Numbers are drawn at
// random (fixed seed) from the whole 130-199 range, so most look-ups miss the
// caches as real traffic would. Target: at most 1 microsecond per mobile
// look-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "service/phone/phone_answers.h"
#include "service/phone/phone_pages.h"

namespace chaxun::sites::phone {
namespace {

constexpr std::size_t kSamples = 4096;  // a power of two

struct Fixture {
  std::unique_ptr<PhoneDirectory> directory;
  std::vector<std::uint32_t> prefixes;
  std::vector<std::string> numbers;     // 11 digits
  std::vector<std::string> typed;       // the same as "(+86) 139-1234-5678"
  std::vector<std::string> area_codes;  // "0519-88888888"
  std::unordered_map<std::uint32_t, std::uint32_t> baseline;
  std::string error;
};

const Fixture& fixture() {
  static const Fixture loaded = [] {
    Fixture f;
    const char* dir = std::getenv("CHAXUN_DATA_DIR");
    const std::string base = dir ? dir : "data";
    auto prefixes = MobilePrefixTable::load(base + "/" + std::string(kPrefixFile), f.error);
    if (!prefixes) return f;
    auto geocodes = PrefixDescriptions::load(base + "/" + std::string(kGeocodeFile), f.error);
    if (!geocodes) return f;
    auto carriers = PrefixDescriptions::load(base + "/" + std::string(kCarrierFile), f.error);
    if (!carriers) return f;
    for (std::uint32_t p = MobilePrefixTable::kFirstPrefix; p <= MobilePrefixTable::kLastPrefix; ++p)
      if (prefixes->find(p)) f.baseline.emplace(p, p);
    std::vector<std::string> codes;
    for (const City& city : prefixes->cities()) codes.push_back(city.area_code);
    f.directory = std::make_unique<PhoneDirectory>(std::move(prefixes), std::move(geocodes), std::move(carriers));
    std::mt19937 random(20250201);
    std::uniform_int_distribution<std::uint32_t> prefix(MobilePrefixTable::kFirstPrefix, MobilePrefixTable::kLastPrefix);
    std::uniform_int_distribution<std::uint32_t> tail(0, 9999);
    std::uniform_int_distribution<std::size_t> code(0, codes.size() - 1);
    for (std::size_t i = 0; i < kSamples; ++i) {
      f.prefixes.push_back(prefix(random));
      std::string suffix = std::to_string(tail(random));
      f.numbers.push_back(std::to_string(f.prefixes.back()) + std::string(4 - suffix.size(), '0') + suffix);
      const std::string& n = f.numbers.back();
      f.typed.push_back("(+86) " + n.substr(0, 3) + "-" + n.substr(3, 4) + "-" + n.substr(7));
      f.area_codes.push_back(codes[code(random)] + "-88888888");
    }
    return f;
  }();
  return loaded;
}

bool ready(benchmark::State& state) {
  if (fixture().directory) return true;
  state.SkipWithError(("phone data not loaded (CHAXUN_DATA_DIR): " + fixture().error).c_str());
  return false;
}

void BM_Baseline_HashMapFind(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.baseline.find(f.prefixes[i++ & (kSamples - 1)]));
}
BENCHMARK(BM_Baseline_HashMapFind);

void BM_PrefixTableFind(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.directory->prefixes()->find(f.prefixes[i++ & (kSamples - 1)]));
}
BENCHMARK(BM_PrefixTableFind);

void BM_MobileAnswer(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.directory->mobile(f.numbers[i++ & (kSamples - 1)]));
}
BENCHMARK(BM_MobileAnswer);

void BM_MobileAnswerTyped(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.directory->mobile(f.typed[i++ & (kSamples - 1)]));
}
BENCHMARK(BM_MobileAnswerTyped);

void BM_MobileAnswerAndPage(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& number = f.numbers[i++ & (kSamples - 1)];
    benchmark::DoNotOptimize(mobile_page(f.directory->mobile(number), number.size()));
  }
}
BENCHMARK(BM_MobileAnswerAndPage);

void BM_AreaCodeAnswer(benchmark::State& state) {
  if (!ready(state)) return;
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.directory->area_code(f.area_codes[i++ & (kSamples - 1)]));
}
BENCHMARK(BM_AreaCodeAnswer);

}  // namespace
}  // namespace chaxun::sites::phone

BENCHMARK_MAIN();
