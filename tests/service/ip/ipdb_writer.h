// Small ipdb files written by the tests: a trie built from address prefixes,
// each leading to a record of tab-separated fields.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/ip/ip_address.h"

namespace chaxun::sites::fixtures {

// The eight fields of the files the service reads.
inline const char* const kIpdbFields =
    R"(["country_name","region_name","city_name","district_name","owner_domain","isp_domain","country_code","continent_code"])";

// One range: "1.0.0.0/8" or "240e::/16" (IPv4 as ::ffff:a.b.c.d), and its record.
struct IpdbRange {
  std::string prefix;
  std::string record;
};

// The file's bytes, and where its nodes start (for damaging them).
struct IpdbFile {
  std::string bytes;
  std::size_t nodes = 0;
  std::uint32_t node_count = 0;
  // Offset of child `bit` of `node`.
  std::size_t child_at(std::uint32_t node, int bit) const { return nodes + node * 8 + bit * 4; }
};

inline void put_be(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void patch_be(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
}

// Writes the trie of `ranges` (a later, longer prefix splits an earlier one's
// leaf only where it is not set yet: give ranges that do not overlap). The
// header carries build 1789565555 (2026-09-16) and, when `total_size`, the
// size after it. `header` replaces the whole header when not empty.
inline IpdbFile write_ipdb(const std::vector<IpdbRange>& ranges, bool total_size = true,
                           const std::string& header = "") {
  struct Node {
    std::array<long, 2> child{-1, -1};  // >= 0 node, -1 empty, <= -2 record -(n + 2)
  };
  std::vector<Node> nodes(1);
  std::vector<std::string> records;
  for (const IpdbRange& range : ranges) {
    const auto slash = range.prefix.find('/');
    auto address = parse_ip_address(range.prefix.substr(0, slash));
    EXPECT_TRUE(address) << range.prefix;
    int length = std::stoi(range.prefix.substr(slash + 1));
    std::array<std::uint8_t, 16> bytes{};
    if (!address->is_v6) {
      bytes[10] = bytes[11] = 0xFF;
      for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(address->v4 >> (24 - 8 * i));
      length += 96;
    } else {
      bytes = address->v6;
    }
    records.push_back(range.record);
    std::size_t node = 0;
    for (int i = 0; i < length; ++i) {
      const int bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
      if (i + 1 == length) {
        nodes[node].child[bit] = -static_cast<long>(records.size() + 1);
      } else {
        if (nodes[node].child[bit] < 0) {
          nodes[node].child[bit] = static_cast<long>(nodes.size());
          nodes.emplace_back();
        }
        node = static_cast<std::size_t>(nodes[node].child[bit]);
      }
    }
  }
  const auto count = static_cast<std::uint32_t>(nodes.size());
  std::string data(8, '\0');  // an offset of 0 would read as "no data"
  std::vector<std::uint32_t> record_at;
  for (const std::string& record : records) {
    record_at.push_back(static_cast<std::uint32_t>(data.size()));
    put_be(data, static_cast<std::uint32_t>(record.size()), 2);
    data += record;
  }
  std::string body;
  for (const Node& node : nodes) {
    for (long child : node.child) {
      const std::uint32_t value = child >= 0 ? static_cast<std::uint32_t>(child)
                                  : child == -1 ? count
                                                : count + record_at[static_cast<std::size_t>(-child - 2)];
      put_be(body, value, 4);
    }
  }
  body += data;
  std::string json = header;
  if (json.empty()) {
    json = R"({"build":1789565555,"ip_version":3,"languages":{"CN":0},"node_count":)" + std::to_string(count) +
           R"(,"fields":)" + kIpdbFields;
    if (total_size) json += R"(,"total_size":)" + std::to_string(body.size());
    json += "}";
  }
  IpdbFile file;
  put_be(file.bytes, static_cast<std::uint32_t>(json.size()), 4);
  file.bytes += json;
  file.nodes = file.bytes.size();
  file.node_count = count;
  file.bytes += body;
  return file;
}

// `bytes` written to a file in the test's temporary directory; its path.
inline std::string write_temp_file(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// The ranges of the tests' small qqwry.ipdb: a foreign place with a state and
// "AT&T", a Chinese city with an owner, a text holding "<" and "</li>", a
// region that is no country, an empty record, and two IPv6 ranges.
inline std::vector<IpdbRange> sample_ranges() {
  return {
      {"1.0.0.0/8", "美国\t弗吉尼亚州\t\t\t\tAT&T\tUS\tNA"},
      {"114.114.0.0/16", "中国\t江苏\t南京\t\tDNS服务器\t电信\tCN\tAS"},
      {"8.8.8.0/24", "美国\t加利福尼亚州\t圣克拉拉\t山景城\t\t长安路<落叶></li>工作室\tUS\tNA"},
      {"103.0.0.0/8", "亚太地区\t\t\t\t\tAPNIC\t\t"},
      {"5.0.0.0/8", "\t\t\t\t\t\t\t"},
      {"240e::/16", "中国\t北京\t北京\t\t\t中国电信\tCN\tAS"},
      {"2a01::/16", "德国\t\t\t\t\tHetzner\tDE\tEU"},
  };
}

}  // namespace chaxun::sites::fixtures
