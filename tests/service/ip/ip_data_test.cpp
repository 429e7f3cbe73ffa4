#include "service/ip/ip_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "encoding/lossy_text.h"
#include "service/ip/ip_address.h"
#include "tests/support/real_data.h"

namespace chaxun::sites {
namespace {

std::uint32_t ipv4(const char* text) { return parse_ip_address(text)->v4; }
std::uint64_t ipv6_high(const char* text) { return parse_ip_address(text)->v6_high(); }
std::string utf8(std::string_view gbk) { return gbk_to_utf8_lossy(gbk); }

// ---------------------------------------------------------------- real files

TEST(RealIpData, Qqwry) {
  const std::string path = test::real_data_file("qqwry.dat");
  if (path.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/qqwry.dat not installed";
  std::string error;
  const auto reader = QqwryReader::open(path, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->record_count(), 547698u);
  EXPECT_EQ(reader->data_date(), "2024-01-17");

  // A place starting with a province is split; others stay whole.
  auto dns = reader->find(ipv4("114.114.114.114"));
  ASSERT_TRUE(dns);
  EXPECT_EQ(dns->country, utf8("\xD6\xD0\xB9\xFA"));            // 中国
  EXPECT_EQ(dns->province, utf8("\xBD\xAD\xCB\xD5\xCA\xA1"));   // 江苏省
  EXPECT_EQ(dns->city, utf8("\xC4\xCF\xBE\xA9\xCA\xD0"));       // 南京市
  EXPECT_EQ(dns->isp, utf8("\xC4\xCF\xBE\xA9\xD0\xC5\xB7\xE7\xCD\xF8\xC2\xE7\xBF\xC6\xBC\xBC\xD3\xD0\xCF\xDE\xB9\xAB"
                           "\xCB\xBEGreatbitDNS\xB7\xFE\xCE\xF1\xC6\xF7"));  // 南京信风网络科技有限公司GreatbitDNS服务器
  auto google = reader->find(ipv4("8.8.8.8"));
  ASSERT_TRUE(google);
  EXPECT_EQ(google->country, utf8("\xC3\xC0\xB9\xFA\xBC\xD3\xC0\xFB\xB8\xA3\xC4\xE1\xD1\xC7\xD6\xDD\xCA\xA5\xBF\xCB"
                                  "\xC0\xAD\xC0\xAD\xCF\xD8\xC9\xBD\xBE\xB0\xCA\xD0"));  // 美国加利福尼亚州圣克拉拉县山景市
  EXPECT_EQ(google->province, "");
  auto cnnic = reader->find(ipv4("1.2.4.8"));
  ASSERT_TRUE(cnnic);
  EXPECT_EQ(cnnic->country, utf8("\xD6\xD0\xB9\xFA"));  // 中国
  EXPECT_EQ(cnnic->isp, utf8("CNNIC\xC8\xA8\xCD\xFE\xD4\xC6\xBD\xE2\xCE\xF6/\xC8\xAB\xC7\xF2"
                             "Anycast\xBD\xDA\xB5\xE3"));  // CNNIC权威云解析/全球Anycast节点
  // A municipality: the province is the city.
  auto baidu = reader->find(ipv4("61.135.169.121"));
  ASSERT_TRUE(baidu);
  EXPECT_EQ(baidu->province, utf8("\xB1\xB1\xBE\xA9\xCA\xD0"));  // 北京市
  EXPECT_EQ(baidu->city, "");
  // The first and the last address both lie in a range.
  EXPECT_TRUE(reader->find(0));
  EXPECT_TRUE(reader->find(0xFFFFFFFF));
}

TEST(RealIpData, Ip2Region) {
  const std::string path = test::real_data_file("ip2region.db");
  if (path.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/ip2region.db not installed";
  std::string error;
  const auto reader = Ip2RegionReader::open(path, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->record_count(), 683591u);
  EXPECT_EQ(reader->data_date(), "2021-10-25");
  EXPECT_EQ(reader->find_raw(ipv4("114.114.114.114")), utf8("\xD6\xD0\xB9\xFA|0|\xBD\xAD\xCB\xD5\xCA\xA1|"
                                                             "\xC4\xCF\xBE\xA9\xCA\xD0|0"));  // 中国|0|江苏省|南京市|0
  // "0" fields are empty; the region field is left out.
  auto fuzhou = reader->find(ipv4("1.0.1.0"));
  ASSERT_TRUE(fuzhou);
  EXPECT_EQ(fuzhou->country, utf8("\xD6\xD0\xB9\xFA"));           // 中国
  EXPECT_EQ(fuzhou->province, utf8("\xB8\xA3\xBD\xA8\xCA\xA1"));  // 福建省
  EXPECT_EQ(fuzhou->city, utf8("\xB8\xA3\xD6\xDD\xCA\xD0"));      // 福州市
  EXPECT_EQ(fuzhou->isp, utf8("\xB5\xE7\xD0\xC5"));               // 电信
  auto google = reader->find(ipv4("8.8.8.8"));
  ASSERT_TRUE(google);
  EXPECT_EQ(google->country, utf8("\xC3\xC0\xB9\xFA"));  // 美国
  EXPECT_EQ(google->isp, "Level3");
  EXPECT_TRUE(reader->find(0xFFFFFFFF));
}

TEST(RealIpData, Ipv6Wry) {
  const std::string path = test::real_data_file("ipv6wry.db");
  if (path.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/ipv6wry.db not installed";
  std::string error;
  const auto reader = Ipv6WryReader::open(path, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->record_count(), 176315u);
  EXPECT_EQ(reader->data_date(), "2021-05-11");
  auto telecom = reader->find(ipv6_high("240e::1"));
  ASSERT_TRUE(telecom);
  EXPECT_EQ(telecom->country, utf8("\xD6\xD0\xB9\xFA"));                                // 中国
  EXPECT_EQ(telecom->isp, utf8("\xD6\xD0\xB9\xFA\xB5\xE7\xD0\xC5" "163\xB9\xC7\xB8\xC9\xCD\xF8"));  // 中国电信163骨干网
  // Tab-separated parts: country, province, city and county (joined to the city).
  auto mobile = reader->find(ipv6_high("2409:890d:5200::1"));
  ASSERT_TRUE(mobile);
  EXPECT_EQ(mobile->province, utf8("\xC9\xBD\xCE\xF7\xCA\xA1"));  // 山西省
  EXPECT_EQ(mobile->city, utf8("\xBD\xFA\xB3\xC7\xCA\xD0\xD4\xF3\xD6\xDD\xCF\xD8"));  // 晋城市泽州县
  EXPECT_TRUE(reader->find(~std::uint64_t{0}));
}

// A copy of a real file cut short loses its index: refused, naming the file.
TEST(RealIpData, TruncatedCopiesAreRefused) {
  for (const char* name : {"qqwry.dat", "ip2region.db", "ipv6wry.db"}) {
    SCOPED_TRACE(name);
    const std::string path = test::real_data_file(name);
    if (path.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR/" << name << " not installed";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = testing::TempDir() + "/truncated-" + name;
    std::ofstream(copy, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string error;
    const bool opened = std::string(name) == "qqwry.dat"      ? QqwryReader::open(copy, error).has_value()
                        : std::string(name) == "ip2region.db" ? Ip2RegionReader::open(copy, error).has_value()
                                                              : Ipv6WryReader::open(copy, error).has_value();
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find(copy), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------- small files

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void patch(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// qqwry.dat with two ranges: 0.0.0.0-9.255.255.255 written out, and
// 10.0.0.0-255.255.255.255 whose place is redirected (mode 2) to the first's.
// Returns the file; `index` gets the first index record's offset.
std::string small_qqwry(std::size_t& index, std::size_t& second_record) {
  std::string f(8, '\0');
  const std::size_t first_record = f.size();
  put(f, 0x09FFFFFF, 4);
  const std::size_t place = f.size();
  f += std::string("Aland") + '\0' + "isp" + '\0';
  second_record = f.size();
  put(f, 0xFFFFFFFF, 4);
  f += '\x02';
  put(f, place, 3);
  f += std::string("2024\xC4\xEA" "01\xD4\xC2" "17\xC8\xD5") + '\0';  // 2024年01月17日
  index = f.size();
  put(f, 0, 4);
  put(f, first_record, 3);
  put(f, 0x0A000000, 4);
  put(f, second_record, 3);
  patch(f, 0, index, 4);
  patch(f, 4, index + 7, 4);
  return f;
}

TEST(SmallIpFiles, QqwryReadsBothModesAndRefusesBadOffsets) {
  std::size_t index = 0;
  std::size_t second = 0;
  const std::string good = small_qqwry(index, second);
  std::string error;
  const auto reader = QqwryReader::open(write_file("good.dat", good), error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->record_count(), 2u);
  EXPECT_EQ(reader->data_date(), "2024-01-17");
  const auto written = reader->find_raw(0x01020304);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->place, "Aland");
  EXPECT_EQ(written->area, "isp");
  const auto redirected = reader->find_raw(0x0B000000);
  ASSERT_TRUE(redirected);
  EXPECT_EQ(redirected->place, "Aland");

  struct Case {
    const char* rule;
    std::string bytes;
  };
  std::string past_end = good;
  patch(past_end, 4, good.size(), 4);  // last index record beyond the end
  std::string pointer_out = good;
  patch(pointer_out, index + 4, good.size() - 2, 3);  // record offset past the end
  std::string unordered = good;
  patch(unordered, index + 7, 0, 4);  // second start not above the first
  const std::vector<Case> refused = {
      {"empty file", ""},
      {"header cut short", good.substr(0, 6)},
      {"index past the end", past_end},
      {"record offset past the end", pointer_out},
      {"index out of order", unordered},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.rule);
    const std::string path = write_file("bad.dat", c.bytes);
    EXPECT_FALSE(QqwryReader::open(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }

  // Pointers inside a record are followed only inside the file: a redirect
  // past the end, a redirect loop and a text without its end answer nothing.
  struct Lookup {
    const char* rule;
    std::size_t at;
    std::string bytes;
  };
  const std::vector<Lookup> unreadable = {
      {"mode 2 pointer past the end", second + 5, std::string("\xFF\xFF\xFF", 3)},
      {"mode 1 pointing at itself", second + 4, std::string("\x01", 1) + char(second + 4) + std::string("\0\0", 2)},
  };
  for (const Lookup& c : unreadable) {
    SCOPED_TRACE(c.rule);
    std::string bytes = good;
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    const auto damaged = QqwryReader::open(write_file("damaged.dat", bytes), error);
    ASSERT_TRUE(damaged) << error;
    EXPECT_FALSE(damaged->find_raw(0x0B000000));
    EXPECT_FALSE(damaged->find(0x0B000000));
    EXPECT_TRUE(damaged->find(0x01020304));
  }
  // A file ending inside a text: its end is never looked for past the file.
  std::string open_end(8, '\0');
  patch(open_end, 0, 8, 4);
  patch(open_end, 4, 8, 4);
  put(open_end, 0, 4);
  put(open_end, 15, 3);
  put(open_end, 0xFFFFFFFF, 4);
  open_end += "abc";
  const auto cut = QqwryReader::open(write_file("open-end.dat", open_end), error);
  ASSERT_TRUE(cut) << error;
  EXPECT_EQ(cut->data_date(), "");
  EXPECT_FALSE(cut->find_raw(0x01020304));
}

// ip2region.db with one range 0.0.0.0-255.255.255.255.
std::string small_ip2region(std::size_t& index) {
  std::string f(8, '\0');
  const std::size_t data = f.size();
  const std::string text = "A|0|B|C|D";
  put(f, 7, 4);
  f += text;
  index = f.size();
  put(f, 0, 4);
  put(f, 0xFFFFFFFF, 4);
  put(f, ((text.size() + 4) << 24) | data, 4);
  f += "Created by test at 2021/10/25";
  patch(f, 0, index, 4);
  patch(f, 4, index, 4);
  return f;
}

TEST(SmallIpFiles, Ip2RegionRefusesBadOffsets) {
  std::size_t index = 0;
  const std::string good = small_ip2region(index);
  std::string error;
  const auto reader = Ip2RegionReader::open(write_file("good.db", good), error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->data_date(), "2021-10-25");
  EXPECT_EQ(reader->find_raw(0x08080808), "A|0|B|C|D");

  std::string past_end = good;
  patch(past_end, 4, good.size() - 4, 4);
  std::string data_out = good;
  patch(data_out, index + 8, (200u << 24) | 8u, 4);  // 200 bytes from 8: past the end
  std::string short_data = good;
  patch(short_data, index + 8, (3u << 24) | 8u, 4);  // shorter than its city id
  std::string reversed = good;
  patch(reversed, index, 5, 4);
  patch(reversed, index + 4, 4, 4);  // end below start
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"empty file", ""},
      {"super block cut short", good.substr(0, 7)},
      {"index past the end", past_end},
      {"data pointer past the end", data_out},
      {"data shorter than its city id", short_data},
      {"range ending before it starts", reversed},
  };
  for (const auto& [rule, bytes] : refused) {
    SCOPED_TRACE(rule);
    const std::string path = write_file("bad.db", bytes);
    EXPECT_FALSE(Ip2RegionReader::open(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// ipv6wry.db with two ranges from :: and from 2400::.
std::string small_ipv6wry(std::size_t& index) {
  std::string f = "IPDB";
  put(f, 1, 2);
  f += '\x03';
  f += '\x08';
  put(f, 2, 8);
  put(f, 0, 8);  // index offset, patched below
  put(f, 0, 8);
  put(f, 40, 8);
  f += std::string("20210511") + '\0';
  const std::size_t first = f.size();
  f += std::string("IANA") + '\0' + '\0';
  const std::size_t second = f.size();
  f += std::string("X\tY\tZ") + '\0' + "isp" + '\0';
  index = f.size();
  put(f, 0, 8);
  put(f, first, 3);
  put(f, 0x2400000000000000, 8);
  put(f, second, 3);
  patch(f, 16, index, 8);
  return f;
}

TEST(SmallIpFiles, Ipv6WryRefusesBadHeaders) {
  std::size_t index = 0;
  const std::string good = small_ipv6wry(index);
  std::string error;
  const auto reader = Ipv6WryReader::open(write_file("good6.db", good), error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->data_date(), "2021-05-11");
  const auto found = reader->find(ipv6_high("2408::1"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->country, "X");
  EXPECT_EQ(found->province, "Y");
  EXPECT_EQ(found->city, "Z");
  EXPECT_EQ(found->isp, "isp");

  std::string magic = good;
  magic[0] = 'X';
  std::string count = good;
  patch(count, 8, 3, 8);  // three entries: one past the end
  std::string huge = good;
  patch(huge, 8, ~std::uint64_t{0} / 2, 8);  // count that overflows a size computation
  std::string index_out = good;
  patch(index_out, 16, ~std::uint64_t{0} - 4, 8);
  std::string pointer_out = good;
  patch(pointer_out, index + 19, good.size(), 3);
  std::string width = good;
  width[6] = '\x09';
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"empty file", ""},
      {"header cut short", good.substr(0, 39)},
      {"wrong magic", magic},
      {"record count past the end", count},
      {"record count overflowing", huge},
      {"index offset past the end", index_out},
      {"record pointer past the end", pointer_out},
      {"pointer width beyond 4", width},
  };
  for (const auto& [rule, bytes] : refused) {
    SCOPED_TRACE(rule);
    const std::string path = write_file("bad6.db", bytes);
    EXPECT_FALSE(Ipv6WryReader::open(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// Any bytes: small files with random bytes overwritten are refused or answer
// without reading outside the file (a sanitizer build shows a stray read).
TEST(SmallIpFiles, RandomDamageIsRefusedOrAnsweredInside) {
  std::size_t index = 0;
  std::size_t second = 0;
  const std::string qqwry = small_qqwry(index, second);
  const std::string ip2region = small_ip2region(index);
  const std::string ipv6wry = small_ipv6wry(index);
  std::mt19937 rng(7);
  std::string error;
  for (int round = 0; round < 300; ++round) {
    const auto damaged = [&](std::string bytes) {
      for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
      return bytes;
    };
    const std::uint32_t ip = static_cast<std::uint32_t>(rng());
    if (const auto r = QqwryReader::open(write_file("fuzz.dat", damaged(qqwry)), error)) {
      (void)r->find(ip);
      (void)r->find(0x0B000000);
    }
    if (const auto r = Ip2RegionReader::open(write_file("fuzz.db", damaged(ip2region)), error)) (void)r->find(ip);
    if (const auto r = Ipv6WryReader::open(write_file("fuzz6.db", damaged(ipv6wry)), error)) {
      (void)r->find(std::uint64_t{ip} << 32);
      (void)r->find(0x2400000000000001);
    }
  }
}

// The data date from the texts the files carry.
TEST(DataDate, FromTheDigitsOfAText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2024\xC4\xEA" "01\xD4\xC2" "17\xC8\xD5IP\xCA\xFD\xBE\xDD", "2024-01-17"},  // 2024年01月17日IP数据
      {"Created by lionsoul at 2021/10/25", "2021-10-25"},
      {"20210511", "2021-05-11"},
      {"ZX IPv6 20210511", "2021-05-11"},  // a digit before the date is skipped
      {"2021/13/01", ""},                  // no month 13
      {"version 12", ""},
      {"", ""},
  };
  for (const auto& [text, date] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(date_from_digits(text), date);
  }
}

}  // namespace
}  // namespace chaxun::sites
