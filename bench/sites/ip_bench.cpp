// Time of one address look-up in each IP data file, beside a baseline in the
// same run: std::upper_bound over as many range starts held in a plain sorted
// vector (a binary search of the same depth, without the file's layout or its
// bounds checks). Each benchmark walks the same 4096 pseudo-random public addresses,
// so the caches see a spread of the index, not one hot path.
//
// Names: <File>_Raw finds the record's texts (views into the mapping);
// <File> also splits them into a UTF-8 location (qqwry.dat converts GBK);
// Answer_* is a whole /ips.asp answer: parsing, look-ups and the page.
// The data comes from CHAXUN_DATA_DIR.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "service/ip/ip_answer.h"

namespace chaxun::sites {
namespace {

constexpr std::size_t kAddresses = 4096;

const IpData* data() {
  static const std::optional<IpData> loaded = [] {
    const char* dir = std::getenv("CHAXUN_DATA_DIR");
    std::string error;
    return dir == nullptr ? std::nullopt : load_ip_data(dir, error);
  }();
  return loaded ? &*loaded : nullptr;
}

const std::vector<std::uint32_t>& v4_addresses() {
  static const std::vector<std::uint32_t> addresses = [] {
    std::mt19937 rng(20240117);
    std::vector<std::uint32_t> out;
    while (out.size() < kAddresses) {
      IpAddress address;
      address.v4 = static_cast<std::uint32_t>(rng());
      if (classify_ip(address) == IpRange::kPublic) out.push_back(address.v4);
    }
    return out;
  }();
  return addresses;
}

const std::vector<std::uint64_t>& v6_highs() {
  static const std::vector<std::uint64_t> highs = [] {
    std::mt19937_64 rng(20210511);
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < kAddresses; ++i) {
      out.push_back((rng() & 0x0FFFFFFFFFFFFFFF) | 0x2000000000000000);  // 2000::/4: the allocated part of 2000::/3
    }
    return out;
  }();
  return highs;
}

// One look-up per iteration, walking `addresses`.
template <typename Address, typename Find>
void run_lookups(benchmark::State& state, const std::vector<Address>& addresses, Find find) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find(addresses[i]));
    i = (i + 1) % addresses.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The binary search alone: the start of every range of `starts`.
template <typename Address>
void run_baseline(benchmark::State& state, const std::vector<Address>& starts, const std::vector<Address>& addresses) {
  run_lookups(state, addresses, [&](Address a) { return std::upper_bound(starts.begin(), starts.end(), a); });
}

// `count` evenly spaced range starts: a search as deep as the file's.
std::vector<std::uint32_t> starts_of(std::uint32_t count) {
  std::vector<std::uint32_t> starts;
  starts.reserve(count);
  const std::uint64_t step = (std::uint64_t{1} << 32) / count;
  for (std::uint64_t a = 0; a < (std::uint64_t{1} << 32); a += step) starts.push_back(static_cast<std::uint32_t>(a));
  return starts;
}

// The readers, or nullptr (the benchmark then says what is missing).
const QqwryReader* qqwry() { return data() && data()->qqwry ? &*data()->qqwry : nullptr; }
const Ip2RegionReader* ip2region() { return data() && data()->ip2region ? &*data()->ip2region : nullptr; }
const Ipv6WryReader* ipv6wry() { return data() && data()->ipv6wry ? &*data()->ipv6wry : nullptr; }

void Qqwry_Raw(benchmark::State& state) {
  if (!qqwry()) return state.SkipWithError("qqwry.dat not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return qqwry()->find_raw(ip); });
}
void Qqwry(benchmark::State& state) {
  if (!qqwry()) return state.SkipWithError("qqwry.dat not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return qqwry()->find(ip); });
}
void Qqwry_BaseUpperBound(benchmark::State& state) {
  if (!qqwry()) return state.SkipWithError("qqwry.dat not installed");
  run_baseline(state, starts_of(qqwry()->record_count()), v4_addresses());
}
void Ip2Region_Raw(benchmark::State& state) {
  if (!ip2region()) return state.SkipWithError("ip2region.db not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return ip2region()->find_raw(ip); });
}
void Ip2Region(benchmark::State& state) {
  if (!ip2region()) return state.SkipWithError("ip2region.db not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return ip2region()->find(ip); });
}
void Ip2Region_BaseUpperBound(benchmark::State& state) {
  if (!ip2region()) return state.SkipWithError("ip2region.db not installed");
  run_baseline(state, starts_of(ip2region()->record_count()), v4_addresses());
}
void Ipv6Wry_Raw(benchmark::State& state) {
  if (!ipv6wry()) return state.SkipWithError("ipv6wry.db not installed");
  run_lookups(state, v6_highs(), [](std::uint64_t high) { return ipv6wry()->find_raw(high); });
}
void Ipv6Wry(benchmark::State& state) {
  if (!ipv6wry()) return state.SkipWithError("ipv6wry.db not installed");
  run_lookups(state, v6_highs(), [](std::uint64_t high) { return ipv6wry()->find(high); });
}

void Ipv6Wry_BaseUpperBound(benchmark::State& state) {
  if (!ipv6wry()) return state.SkipWithError("ipv6wry.db not installed");
  std::vector<std::uint64_t> starts;
  const std::uint64_t step = (std::uint64_t{1} << 60) / ipv6wry()->record_count();
  for (std::uint32_t i = 0; i < ipv6wry()->record_count(); ++i) starts.push_back(0x2000000000000000 + i * step);
  run_baseline(state, starts, v6_highs());
}

void Answer_Ipv4Page(benchmark::State& state) {
  if (data() == nullptr) return state.SkipWithError("IP data not installed in CHAXUN_DATA_DIR");
  std::vector<std::string> queries;
  for (std::uint32_t a : v4_addresses()) {
    IpAddress address;
    address.v4 = a;
    queries.push_back(format_ip_address(address));
  }
  const Resolver no_resolver;
  run_lookups(state, queries, [&](const std::string& query) { return ip_page(answer_ip(query, *data(), no_resolver)); });
}

BENCHMARK(Qqwry_Raw);
BENCHMARK(Qqwry);
BENCHMARK(Qqwry_BaseUpperBound);
BENCHMARK(Ip2Region_Raw);
BENCHMARK(Ip2Region);
BENCHMARK(Ip2Region_BaseUpperBound);
BENCHMARK(Ipv6Wry_Raw);
BENCHMARK(Ipv6Wry);
BENCHMARK(Ipv6Wry_BaseUpperBound);
BENCHMARK(Answer_Ipv4Page);

}  // namespace
}  // namespace chaxun::sites

BENCHMARK_MAIN();
