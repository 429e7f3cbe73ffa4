// The mainland numbering plan as the phone kind applies it: which operator
// holds a mobile number block and what kind of number it gives (the one table
// of mobile blocks, 130-199), and which area codes exist. Compiled in; the
// data files give places, never these rules. Pure, constexpr tables; UTF-8
// texts; never throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace chaxun::sites::phone {

enum class Operator : std::uint8_t {
  kNone,       // no operator: the block is not allocated (or not known here)
  kMobile,     // 中国移动
  kUnicom,     // 中国联通
  kTelecom,    // 中国电信
  kBroadnet,   // 中国广电
  kTransport,  // 中国交通通信信息中心 (the maritime satellite block)
};

enum class NumberKind : std::uint8_t {
  kUnknown,    // the block is not allocated (or not known here)
  kBasic,      // an operator's own subscriber numbers (broadcast counts as basic)
  kVirtual,    // resold by a virtual operator on the named operator's network
  kIot,        // IoT and data-only numbers
  kSatellite,  // satellite phones
};

// What the plan says about a number block.
struct MobileBlock {
  Operator op = Operator::kNone;
  NumberKind kind = NumberKind::kUnknown;
  friend bool operator==(const MobileBlock&, const MobileBlock&) = default;
};

// The block of a mobile number or prefix `digits` (ASCII digits, first digit
// '1'): the longest entry of the plan that `digits` starts with. Entries have
// 3 to 5 digits ("139", "1703", "17400"), so a 3-digit query inside a split
// block ("170", "174") finds nothing. {kNone, kUnknown} for anything the plan
// does not allocate, for non-digits and for an empty query.
//   "1391234" -> {kMobile, kBasic};  "1703" -> {kMobile, kVirtual};
//   "1349000" -> {kTelecom, kSatellite};  "154" -> {kNone, kUnknown}
MobileBlock mobile_block(std::string_view digits);

// "中国移动", "中国联通", "中国电信", "中国广电", "中国交通通信信息中心"; "" for kNone.
std::string_view operator_name(Operator op);

// The operator whose name (as operator_name gives it, or as a data file
// writes it: "移动", "中国移动", "CBN"...) is `name`; kNone when none is.
Operator operator_named(std::string_view name);

// A stable ASCII name for JSON: "unknown", "basic", "virtual", "iot", "satellite".
std::string_view kind_code(NumberKind kind);

// A readable Chinese name: "未知", "基础运营商", "虚拟运营商", "物联网", "卫星电话".
std::string_view kind_name(NumberKind kind);

// What the card-type cell shows: the operator, followed by the kind in
// full-width brackets unless it is basic: "中国移动", "中国移动（虚拟运营商）",
// "中国电信（卫星电话）", "中国移动（物联网）". "未知" for kNone.
std::string card_type(MobileBlock block);

// The area codes in use in mainland China, without their leading zero
// (10, 20-29, 310-999 where they exist), ascending.
std::span<const std::uint16_t> area_codes();

// True when `code` is one of area_codes() written with its leading zero:
// "010", "0519". False for any other text ("519", "0700", "00519").
bool is_area_code(std::string_view code);

}  // namespace chaxun::sites::phone
