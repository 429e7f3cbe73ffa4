// Time of one address look-up in each IP data file, beside a baseline in the
// same run: std::upper_bound over as many range starts held in a plain sorted
// vector (a binary search over as many ranges, without the file's layout or
// its bounds checks). Each benchmark walks the same 4096 pseudo-random public
// addresses, so the caches see a spread of the file, not one hot path.
//
// Names: Ipdb4 and Ipdb6 are qqwry.ipdb's IPv4 and IPv6 look-ups (the aim: at
// most 300 ns each), Ip2Region ip2region.db's; <File>_Raw finds the record's
// text (a view into the file), <File> also splits it into a location;
// Answer_* is a whole /ips.asp answer: parsing, look-ups and the page.
// The IPv6 addresses are half random in 2000::/4, half in the ranges of the
// Chinese carriers (240e::/16, 2408::/16, 2409::/16), where the trie is deep.
// The data comes from CHAXUN_DATA_DIR.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "service/ip/ip_page.h"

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

const std::vector<std::array<std::uint8_t, 16>>& v6_addresses() {
  static const std::vector<std::array<std::uint8_t, 16>> addresses = [] {
    std::mt19937_64 rng(20260916);
    constexpr std::uint16_t kCarriers[] = {0x240E, 0x2408, 0x2409};
    std::vector<std::array<std::uint8_t, 16>> out;
    for (std::size_t i = 0; i < kAddresses; ++i) {
      std::array<std::uint8_t, 16> address;
      for (std::size_t b = 0; b < address.size(); b += 8) {
        const std::uint64_t bits = rng();
        for (std::size_t k = 0; k < 8; ++k) address[b + k] = static_cast<std::uint8_t>(bits >> (8 * k));
      }
      if (i % 2 == 0) {
        address[0] = static_cast<std::uint8_t>(0x20 | (address[0] & 0x0F));  // 2000::/4
      } else {
        const std::uint16_t prefix = kCarriers[i / 2 % 3];
        address[0] = static_cast<std::uint8_t>(prefix >> 8);
        address[1] = static_cast<std::uint8_t>(prefix & 0xFF);
      }
      out.push_back(address);
    }
    return out;
  }();
  return addresses;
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
const IpdbReader* ipdb() { return data() && data()->ipdb ? &*data()->ipdb : nullptr; }
const Ip2RegionReader* ip2region() { return data() && data()->ip2region ? &*data()->ip2region : nullptr; }

using V6 = std::array<std::uint8_t, 16>;

void Ipdb4_Raw(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return ipdb()->find_raw(ip); });
}
void Ipdb4(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  run_lookups(state, v4_addresses(), [](std::uint32_t ip) { return ipdb()->find(ip); });
}
void Ipdb4_BaseUpperBound(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  run_baseline(state, starts_of(ipdb()->ipv4_range_count()), v4_addresses());
}
void Ipdb6_Raw(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  run_lookups(state, v6_addresses(), [](const V6& ip) { return ipdb()->find_raw(ip); });
}
void Ipdb6(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  run_lookups(state, v6_addresses(), [](const V6& ip) { return ipdb()->find(ip); });
}
void Ipdb6_BaseUpperBound(benchmark::State& state) {
  if (!ipdb()) return state.SkipWithError("qqwry.ipdb not installed");
  std::vector<V6> starts;
  const std::uint64_t count = ipdb()->ipv6_range_count();
  const std::uint64_t step = (std::uint64_t{1} << 60) / count;
  for (std::uint64_t i = 0; i < count; ++i) {
    V6 start{};
    const std::uint64_t high = 0x2000000000000000 + i * step;
    for (int k = 0; k < 8; ++k) start[k] = static_cast<std::uint8_t>(high >> (56 - 8 * k));
    starts.push_back(start);
  }
  run_baseline(state, starts, v6_addresses());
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

BENCHMARK(Ipdb4_Raw);
BENCHMARK(Ipdb4);
BENCHMARK(Ipdb4_BaseUpperBound);
BENCHMARK(Ipdb6_Raw);
BENCHMARK(Ipdb6);
BENCHMARK(Ipdb6_BaseUpperBound);
BENCHMARK(Ip2Region_Raw);
BENCHMARK(Ip2Region);
BENCHMARK(Ip2Region_BaseUpperBound);
BENCHMARK(Answer_Ipv4Page);

}  // namespace
}  // namespace chaxun::sites

BENCHMARK_MAIN();
