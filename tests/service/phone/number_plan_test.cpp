// The numbering plan: mobile blocks (operator and kind) and the area codes in
// use, by themselves and held against the installed libphonenumber and
// phone2region data.
#include "service/phone/number_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "service/phone/phone_data.h"
#include "tests/service/phone/phone_test_support.h"
#include "tests/support/real_data.h"

namespace chaxun::sites::phone {
namespace {

TEST(NumberPlanTest, BlocksGiveOperatorAndKind) {
  const struct {
    const char* rule;
    std::string digits;
    std::string card_type;
    std::string kind;
  } rows[] = {
      // A whole three-digit block of a basic operator, by prefix or number.
      {"basic block", "1391234", "中国移动", "basic"},
      {"basic block, eleven digits", "13312345678", "中国电信", "basic"},
      // 170 is split by its fourth digit between the three operators' resellers.
      {"1700 Telecom resellers", "1700123", "中国电信（虚拟运营商）", "virtual"},
      {"1703 Mobile resellers", "1703123", "中国移动（虚拟运营商）", "virtual"},
      {"1704 Unicom resellers", "1704123", "中国联通（虚拟运营商）", "virtual"},
      {"1705 Mobile resellers", "1705123", "中国移动（虚拟运营商）", "virtual"},
      {"1706 Mobile resellers", "1706123", "中国移动（虚拟运营商）", "virtual"},
      {"1709 Unicom resellers", "1709123", "中国联通（虚拟运营商）", "virtual"},
      // The later virtual-operator blocks, one per host operator, and 171.
      {"162 Telecom resellers", "1621024", "中国电信（虚拟运营商）", "virtual"},
      {"165 Mobile resellers", "1650022", "中国移动（虚拟运营商）", "virtual"},
      {"167 Unicom resellers", "1670000", "中国联通（虚拟运营商）", "virtual"},
      {"171 Unicom resellers", "1710781", "中国联通（虚拟运营商）", "virtual"},
      {"166 is Unicom's own", "1660000", "中国联通", "basic"},
      // 1349 is the satellite block inside Mobile's 134.
      {"1349 satellite", "1349000", "中国电信（卫星电话）", "satellite"},
      {"1348 still Mobile", "1348999", "中国移动", "basic"},
      // Of 174 only 17400-17405 and 1749 are public.
      {"17400-17405 satellite", "1740512", "中国电信（卫星电话）", "satellite"},
      {"1749 maritime satellite", "1749502", "中国交通通信信息中心（卫星电话）", "satellite"},
      {"rest of 174 not allocated", "1740600", "未知", "unknown"},
      // IoT and data-only blocks.
      {"1440 Mobile IoT", "1440000", "中国移动（物联网）", "iot"},
      {"146 Unicom IoT", "1460000", "中国联通（物联网）", "iot"},
      {"148 Mobile IoT", "1480000", "中国移动（物联网）", "iot"},
      {"1410 Telecom IoT", "1410000", "中国电信（物联网）", "iot"},
      {"147 data cards are ordinary numbers too", "1470000", "中国移动", "basic"},
      // Broadcast is a basic operator.
      {"192 Broadnet", "1920000", "中国广电", "basic"},
      // Unallocated blocks and what is no block.
      {"154 not allocated", "1540000", "未知", "unknown"},
      {"194 not allocated", "1940000", "未知", "unknown"},
      {"170 alone is no whole block", "170", "未知", "unknown"},
      {"too short", "13", "未知", "unknown"},
      {"not digits", "13a4567", "未知", "unknown"},
      {"empty", "", "未知", "unknown"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    const MobileBlock block = mobile_block(row.digits);
    EXPECT_EQ(card_type(block), row.card_type);
    EXPECT_EQ(kind_code(block.kind), row.kind);
    EXPECT_EQ(block.op == Operator::kNone, block.kind == NumberKind::kUnknown);
  }
}

// Area codes as written with their leading zero.
std::string code_text(int code) { return "0" + std::to_string(code); }

TEST(NumberPlanTest, OnlyAreaCodesInUseAreAreaCodes) {
  // Ranges of well-shaped codes that do not exist; their neighbour that does
  // exists is checked below (a loose prefix match used to give them its city).
  const struct {
    const char* rule;
    int first, last;
  } missing[] = {
      {"0330-0334 (0335 Qinhuangdao exists)", 330, 334},
      {"0336-0339", 336, 339},
      {"0340-0348 (0349 Shuozhou exists)", 340, 348},
      {"0581-0589 (0580 Zhoushan exists)", 581, 589},
      {"0700 and 0702-0709 (0701 Yingtan exists)", 700, 700},
      {"0702-0709", 702, 709},
      {"0300-0309", 300, 309},
      {"026", 26, 26},
  };
  for (const auto& range : missing) {
    SCOPED_TRACE(range.rule);
    for (int code = range.first; code <= range.last; ++code) EXPECT_FALSE(is_area_code(code_text(code))) << code;
  }
  // The 40 largest cities, and the lone codes beside the missing ranges.
  for (const auto& [code, city] : testing::kCityAreaCodes) {
    SCOPED_TRACE(city);
    EXPECT_TRUE(is_area_code(code)) << code;
  }
  const struct {
    const char* rule;
    std::string text;
  } not_codes[] = {
      {"leading zero left out", "519"},
      {"two leading zeros", "00519"},
      {"a four-digit reading of 010", "0100"},
      {"five digits", "05191"},
      {"letters", "05a9"},
      {"empty", ""},
  };
  for (const auto& row : not_codes) {
    SCOPED_TRACE(row.rule);
    EXPECT_FALSE(is_area_code(row.text));
  }
}

// ------------------------------------------------------------- with the data

// libphonenumber's carrier table against the plan, over every five-digit
// prefix 13000-19999 that both give an operator (libphonenumber names only
// the host operator, so kinds are not compared). Every disagreement is
// listed here with the reason the plan is kept.
TEST(NumberPlanDataTest, AgreesWithLibphonenumberCarriersButForTheListed) {
  const std::string path = test::real_data_file("carrier-zh-86.bson");
  if (path.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR with carrier-zh-86.bson not set";
  std::string error;
  const auto carriers = PrefixDescriptions::load(path, error);
  ASSERT_TRUE(carriers) << error;

  const struct {
    const char* prefix;
    const char* reason;
  } expected[] = {
      // libphonenumber gives all of 174 to Telecom; 1749 is the maritime
      // satellite block of the China Transport Telecommunications and
      // Information Center (libphonenumber's own metadata does not count
      // 1749 numbers as valid mobile numbers).
      {"1749", "maritime satellite, not Telecom"},
  };
  std::set<std::string> listed;
  for (const auto& row : expected)
    for (int rest = 0; rest < 10; ++rest) listed.insert(std::string(row.prefix) + std::to_string(rest));

  std::set<std::string> found;
  int compared = 0;
  for (int prefix = 13000; prefix <= 19999; ++prefix) {
    const std::string digits = std::to_string(prefix);
    const auto name = carriers->longest_prefix(digits);
    const MobileBlock block = mobile_block(digits);
    if (!name || block.op == Operator::kNone) continue;
    ++compared;
    const Operator theirs = operator_named(*name);
    ASSERT_NE(theirs, Operator::kNone) << "unknown carrier name " << *name << " for " << digits;
    if (theirs != block.op) found.insert(digits);
  }
  EXPECT_GT(compared, 5000);
  for (const std::string& digits : found) EXPECT_TRUE(listed.contains(digits)) << "unexplained disagreement " << digits;
  for (const std::string& digits : listed) EXPECT_TRUE(found.contains(digits)) << "listed but agrees now " << digits;
}

// The list of area codes against both data files: every code of
// phone2region's cities and every fixed-line code libphonenumber places is
// on it, and every code on it has a place in libphonenumber.
TEST(NumberPlanDataTest, AreaCodeListHoldsEveryCodeOfTheData) {
  const std::string dir = test::real_data_dir({"phone2region.zdb", "geocodes-zh-86.bson"});
  if (dir.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR with the phone data not set";
  std::string error;
  const auto prefixes = MobilePrefixTable::load(dir + "/phone2region.zdb", error);
  ASSERT_TRUE(prefixes) << error;
  const auto geocodes = PrefixDescriptions::load(dir + "/geocodes-zh-86.bson", error);
  ASSERT_TRUE(geocodes) << error;

  for (const City& city : prefixes->cities()) EXPECT_TRUE(is_area_code(city.area_code)) << city.area_code;
  // libphonenumber's fixed-line keys: three digits (0XXX), or 10 and 2X (0XX).
  for (int key = 10; key <= 999; ++key) {
    if (key > 10 && key < 20) continue;    // mobile keys
    if (key >= 30 && key < 100) continue;  // two-digit keys 33, 34... cover ranges, not codes
    if (key >= 100 && key < 300) continue;  // mobile keys and longer keys of 010 and 02X
    const std::string digits = std::to_string(key);
    if (geocodes->exact(digits)) {
      EXPECT_TRUE(is_area_code("0" + digits)) << digits;
    }
  }
  for (const std::uint16_t code : area_codes())
    EXPECT_TRUE(geocodes->longest_prefix(std::to_string(code), 2)) << "no place for 0" << code;
}

}  // namespace
}  // namespace chaxun::sites::phone
