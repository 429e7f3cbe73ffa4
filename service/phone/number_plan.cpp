#include "service/phone/number_plan.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"

namespace chaxun::sites::phone {
namespace {

constexpr auto kMobile = Operator::kMobile;
constexpr auto kUnicom = Operator::kUnicom;
constexpr auto kTelecom = Operator::kTelecom;
constexpr auto kBasic = NumberKind::kBasic;
constexpr auto kVirtual = NumberKind::kVirtual;
constexpr auto kIot = NumberKind::kIot;
constexpr auto kSatellite = NumberKind::kSatellite;

struct PlanEntry {
  std::string_view prefix;
  MobileBlock block;
};

// The mobile blocks as allocated by the MIIT numbering plan, by prefix in
// ascending order; the longest entry a number starts with counts. Where the
// data files disagree, this table is right:
//  - 1349 is the satellite block of the former China Satcom, run by China
//    Telecom since 2008 (phone2region labels it a Telecom virtual operator).
//  - 140, 141 and 144 are the 13-digit IoT blocks of Unicom (1400), Telecom
//    (1410) and Mobile (1440); 146 and 148 are Unicom's and Mobile's 11-digit
//    IoT blocks. 145, 147 and 149 began as data-card blocks and are issued as
//    ordinary numbers as well, so they count as basic.
//  - 162, 165 and 167 are the virtual-operator blocks of Telecom, Mobile and
//    Unicom; 171 is Unicom's; 170 is split by its fourth digit: 1700-1702
//    Telecom, 1703/1705/1706 Mobile, 1704/1707-1709 Unicom. phone2region
//    labels most of 1703/1705/1706 and part of 165 as Telecom's, and part of
//    162 as Mobile's; libphonenumber names the host operator (no kind).
//  - Of 174 only 17400-17405 (China Telecom's Tiantong satellite phones) and
//    1749 (maritime satellite, held by the China Transport Telecommunications
//    and Information Center) are public; libphonenumber gives all of 174 to
//    Telecom.
//  - 192 is China Broadnet's own network (basic).
//  - Not allocated: 142, 143, 154, 160, 161, 163, 164, 168, 169, 179, 194 and
//    the rest of 174 (phone2region holds a few stray prefixes there; the
//    answers fall back to the file's label for them).
constexpr PlanEntry kPlan[] = {
    {"130", {kUnicom, kBasic}},
    {"131", {kUnicom, kBasic}},
    {"132", {kUnicom, kBasic}},
    {"133", {kTelecom, kBasic}},
    {"134", {kMobile, kBasic}},
    {"1349", {kTelecom, kSatellite}},
    {"135", {kMobile, kBasic}},
    {"136", {kMobile, kBasic}},
    {"137", {kMobile, kBasic}},
    {"138", {kMobile, kBasic}},
    {"139", {kMobile, kBasic}},
    {"140", {kUnicom, kIot}},
    {"141", {kTelecom, kIot}},
    {"144", {kMobile, kIot}},
    {"145", {kUnicom, kBasic}},
    {"146", {kUnicom, kIot}},
    {"147", {kMobile, kBasic}},
    {"148", {kMobile, kIot}},
    {"149", {kTelecom, kBasic}},
    {"150", {kMobile, kBasic}},
    {"151", {kMobile, kBasic}},
    {"152", {kMobile, kBasic}},
    {"153", {kTelecom, kBasic}},
    {"155", {kUnicom, kBasic}},
    {"156", {kUnicom, kBasic}},
    {"157", {kMobile, kBasic}},
    {"158", {kMobile, kBasic}},
    {"159", {kMobile, kBasic}},
    {"162", {kTelecom, kVirtual}},
    {"165", {kMobile, kVirtual}},
    {"166", {kUnicom, kBasic}},
    {"167", {kUnicom, kVirtual}},
    {"1700", {kTelecom, kVirtual}},
    {"1701", {kTelecom, kVirtual}},
    {"1702", {kTelecom, kVirtual}},
    {"1703", {kMobile, kVirtual}},
    {"1704", {kUnicom, kVirtual}},
    {"1705", {kMobile, kVirtual}},
    {"1706", {kMobile, kVirtual}},
    {"1707", {kUnicom, kVirtual}},
    {"1708", {kUnicom, kVirtual}},
    {"1709", {kUnicom, kVirtual}},
    {"171", {kUnicom, kVirtual}},
    {"172", {kMobile, kBasic}},
    {"173", {kTelecom, kBasic}},
    {"17400", {kTelecom, kSatellite}},
    {"17401", {kTelecom, kSatellite}},
    {"17402", {kTelecom, kSatellite}},
    {"17403", {kTelecom, kSatellite}},
    {"17404", {kTelecom, kSatellite}},
    {"17405", {kTelecom, kSatellite}},
    {"1749", {Operator::kTransport, kSatellite}},
    {"175", {kUnicom, kBasic}},
    {"176", {kUnicom, kBasic}},
    {"177", {kTelecom, kBasic}},
    {"178", {kMobile, kBasic}},
    {"180", {kTelecom, kBasic}},
    {"181", {kTelecom, kBasic}},
    {"182", {kMobile, kBasic}},
    {"183", {kMobile, kBasic}},
    {"184", {kMobile, kBasic}},
    {"185", {kUnicom, kBasic}},
    {"186", {kUnicom, kBasic}},
    {"187", {kMobile, kBasic}},
    {"188", {kMobile, kBasic}},
    {"189", {kTelecom, kBasic}},
    {"190", {kTelecom, kBasic}},
    {"191", {kTelecom, kBasic}},
    {"192", {Operator::kBroadnet, kBasic}},
    {"193", {kTelecom, kBasic}},
    {"195", {kMobile, kBasic}},
    {"196", {kUnicom, kBasic}},
    {"197", {kMobile, kBasic}},
    {"198", {kMobile, kBasic}},
    {"199", {kTelecom, kBasic}},
};
static_assert(std::ranges::is_sorted(kPlan, {}, &PlanEntry::prefix));

// Area codes without the leading zero. libphonenumber's zh/86 fixed-line
// places (every three-digit key, and 10, 20-29; its two-digit keys 33, 34, 58
// and 70 stand for the only code of their range: 0335, 0349, 0580, 0701),
// which hold every area code of phone2region's cities. Kept though merged into
// a neighbour's code, because numbers written with them still exist and
// libphonenumber still accepts them: 0378 (into 0371), 0410, 0413, 0414 (into
// 024), 0852, 0853 (into 0851).
constexpr std::uint16_t kAreaCodes[] = {
    10, 20, 21, 22, 23, 24, 25, 27, 28, 29,
    310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 335, 349, 350, 351, 352, 353, 354, 355, 356, 357,
    358, 359, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 391, 392, 393, 394, 395, 396, 398,
    410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 421, 427, 429, 431, 432, 433, 434, 435, 436, 437,
    438, 439, 451, 452, 453, 454, 455, 456, 457, 458, 459, 464, 467, 468, 469, 470, 471, 472, 473, 474,
    475, 476, 477, 478, 479, 482, 483,
    510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 523, 527, 530, 531, 532, 533, 534, 535, 536, 537,
    538, 539, 543, 546, 550, 551, 552, 553, 554, 555, 556, 557, 558, 559, 561, 562, 563, 564, 566, 570,
    571, 572, 573, 574, 575, 576, 577, 578, 579, 580, 591, 592, 593, 594, 595, 596, 597, 598, 599,
    631, 632, 633, 634, 635, 660, 662, 663, 668, 691, 692,
    701, 710, 711, 712, 713, 714, 715, 716, 717, 718, 719, 722, 724, 728, 730, 731, 734, 735, 736, 737,
    738, 739, 743, 744, 745, 746, 750, 751, 752, 753, 754, 755, 756, 757, 758, 759, 760, 762, 763, 766,
    768, 769, 770, 771, 772, 773, 774, 775, 776, 777, 778, 779, 790, 791, 792, 793, 794, 795, 796, 797,
    798, 799,
    807, 812, 813, 816, 817, 818, 825, 826, 827, 830, 831, 832, 833, 834, 835, 836, 837, 838, 839, 851,
    852, 853, 854, 855, 856, 857, 858, 859, 870, 871, 872, 873, 874, 875, 876, 877, 878, 879, 883, 886,
    887, 888, 891, 892, 893, 894, 895, 896, 897, 898,
    901, 902, 903, 906, 908, 909, 911, 912, 913, 914, 915, 916, 917, 919, 930, 931, 932, 933, 934, 935,
    936, 937, 938, 939, 941, 943, 951, 952, 953, 954, 955, 970, 971, 972, 973, 974, 975, 976, 977, 979,
    990, 991, 992, 993, 994, 995, 996, 997, 998, 999,
};
static_assert(std::ranges::is_sorted(kAreaCodes));

constexpr std::string_view kUnknownName = "未知";

}  // namespace

MobileBlock mobile_block(std::string_view digits) {
  for (std::size_t length = 5; length >= 3; --length) {
    if (digits.size() < length) continue;
    const std::string_view head = digits.substr(0, length);
    const auto* entry = std::ranges::lower_bound(kPlan, head, {}, &PlanEntry::prefix);
    if (entry != std::end(kPlan) && entry->prefix == head) return entry->block;
  }
  return {};
}

std::string_view operator_name(Operator op) {
  switch (op) {
    case Operator::kMobile:
      return "中国移动";
    case Operator::kUnicom:
      return "中国联通";
    case Operator::kTelecom:
      return "中国电信";
    case Operator::kBroadnet:
      return "中国广电";
    case Operator::kTransport:
      return "中国交通通信信息中心";
    case Operator::kNone:
      break;
  }
  return "";
}

Operator operator_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Operator> kNames[] = {
      {"中国移动", Operator::kMobile},   {"移动", Operator::kMobile},     {"中国联通", Operator::kUnicom},
      {"联通", Operator::kUnicom},       {"中国电信", Operator::kTelecom}, {"电信", Operator::kTelecom},
      {"中国广电", Operator::kBroadnet}, {"广电", Operator::kBroadnet},   {"CBN", Operator::kBroadnet},
      {"中国交通通信信息中心", Operator::kTransport},
  };
  for (const auto& [text, op] : kNames)
    if (text == name) return op;
  return Operator::kNone;
}

std::string_view kind_code(NumberKind kind) {
  switch (kind) {
    case NumberKind::kBasic:
      return "basic";
    case NumberKind::kVirtual:
      return "virtual";
    case NumberKind::kIot:
      return "iot";
    case NumberKind::kSatellite:
      return "satellite";
    case NumberKind::kUnknown:
      break;
  }
  return "unknown";
}

std::string_view kind_name(NumberKind kind) {
  switch (kind) {
    case NumberKind::kBasic:
      return "基础运营商";
    case NumberKind::kVirtual:
      return "虚拟运营商";
    case NumberKind::kIot:
      return "物联网";
    case NumberKind::kSatellite:
      return "卫星电话";
    case NumberKind::kUnknown:
      break;
  }
  return kUnknownName;
}

std::string card_type(MobileBlock block) {
  if (block.op == Operator::kNone) return std::string(kUnknownName);
  std::string out(operator_name(block.op));
  if (block.kind != NumberKind::kBasic && block.kind != NumberKind::kUnknown)
    out.append("（").append(kind_name(block.kind)).append("）");
  return out;
}

std::span<const std::uint16_t> area_codes() { return kAreaCodes; }

bool is_area_code(std::string_view code) {
  if (code.size() < 3 || code.size() > 4 || code[0] != '0' || code[1] == '0' || !all_ascii_digits(code)) return false;
  std::uint16_t number = 0;
  for (const char c : code.substr(1)) number = static_cast<std::uint16_t>(number * 10 + (c - '0'));
  // Three-digit codes are 010 and 02X; a four-digit code cannot read as one of them.
  if ((code.size() == 3) != (number < 100)) return false;
  return std::ranges::binary_search(kAreaCodes, number);
}

}  // namespace chaxun::sites::phone
