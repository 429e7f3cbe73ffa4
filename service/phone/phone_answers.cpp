#include "service/phone/phone_answers.h"

#include <algorithm>
#include <array>

#include "encoding/lossy_text.h"
#include "service/common/typed_number.h"
#include "service/common/utf8_characters.h"
#include "text/ascii.h"

namespace chaxun::sites::phone {
namespace {

// The answers' fixed texts (UTF-8).
constexpr std::string_view kVirtualSuffix = "虚拟";
constexpr std::string_view kNotInData = "该号段不在数据中";
constexpr std::string_view kNotInstalled = "号码归属地数据未安装";
constexpr std::string_view kEnterNumber = "请输入手机号码";
constexpr std::string_view kDigitsOnly = "号码只能由数字组成";
constexpr std::string_view kTooShort = "号码不足7位";
constexpr std::string_view kTooLong = "号码超过11位";
constexpr std::string_view kNotMobile = "手机号码以13至19开头";
constexpr std::string_view kAreaDigitsOnly = "区号只能由数字组成";
constexpr std::string_view kAreaShape = "区号应为010、02X或0XXX";
// The input box's hint "区号-电话 可为7位手机号码段" (GBK), as the window may send it.
constexpr std::string_view kAreaCodeHint = "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0";  // 区号-电话

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Drops a leading country code from a number that starts with 1 after it.
std::string_view without_country_code(std::string_view digits) {
  for (std::string_view code : {"+86", "0086", "86"}) {
    if (starts_with(digits, code) && digits.size() > code.size() && digits[code.size()] == '1' &&
        (code != "86" || digits.size() - code.size() >= 7))
      return digits.substr(code.size());
  }
  return digits;
}

// The block a phone2region carrier label gives: "移动" -> Mobile basic,
// "联通虚拟" -> Unicom virtual; unknown for "未知" and anything else.
MobileBlock label_block(std::string_view label) {
  const bool virtual_operator = label.size() > kVirtualSuffix.size() && label.ends_with(kVirtualSuffix);
  if (virtual_operator) label.remove_suffix(kVirtualSuffix.size());
  const Operator op = operator_named(label);
  if (op == Operator::kNone) return {};
  return {op, virtual_operator ? NumberKind::kVirtual : NumberKind::kBasic};
}

// 7 to 11 digits starting with 13-19.
bool reads_as_mobile(std::string_view digits) {
  return digits.size() >= 7 && digits.size() <= 11 && all_ascii_digits(digits) && digits[0] == '1' && digits[1] >= '3';
}

}  // namespace

std::string place_name(std::string_view province, std::string_view city) {
  std::string out(province);
  if (city != province) {
    out += ' ';
    out += city;
  }
  return out;
}

std::string shown_query(std::string_view text) {
  constexpr std::size_t kMaxCharacters = 40;
  // Enough bytes for 40 characters, the cut moved back to the start of a
  // UTF-8 character (at most three bytes) so that long UTF-8 is still read as UTF-8.
  std::size_t end = std::min(text.size(), kMaxCharacters * 4);
  for (int back = 0; back < 3 && end > 0 && end < text.size() && is_utf8_continuation(text[end]); ++back) --end;
  const std::string_view head = text.substr(0, end);
  const std::string utf8 = is_utf8(head) ? std::string(head) : gbk_to_utf8_lossy(head);
  const std::string_view kept = utf8_prefix(utf8, kMaxCharacters);
  std::string out;
  for (const char c : kept) {
    const auto b = static_cast<unsigned char>(c);
    out += b < 0x20 || b == 0x7F ? '?' : c;
  }
  // A cut inside the bytes read may split a character: drop its start.
  if (kept.size() < utf8.size() || head.size() < text.size()) {
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80) != 0 && !is_utf8(out)) out.pop_back();
    out += "\xE2\x80\xA6";  // …
  }
  return out;
}

PhoneDirectory::PhoneDirectory(std::optional<MobilePrefixTable> prefixes, std::optional<PrefixDescriptions> geocodes,
                               std::optional<PrefixDescriptions> carriers)
    : prefixes_(std::move(prefixes)), geocodes_(std::move(geocodes)), carriers_(std::move(carriers)) {
  if (prefixes_) {
    for (const std::string& carrier : prefixes_->carriers()) carrier_blocks_.push_back(label_block(carrier));
    for (const City& city : prefixes_->cities())
      places_by_area_code_[city.area_code].push_back({city.province, city.city, city.postal_code});
    // By postal code: the main city (lowest code) first.
    for (auto& [code, places] : places_by_area_code_)
      std::stable_sort(places.begin(), places.end(),
                       [](const auto& a, const auto& b) { return a.postal_code < b.postal_code; });
  }
  if (prefixes_ && geocodes_) {
    // Mobile places of libphonenumber ("江苏省常州市") matched to the table's
    // cities (江苏, 常州): the city named after the province, longest name first;
    // a municipality's own name when no city is named.
    const auto& cities = prefixes_->cities();
    for (std::string_view description : geocodes_->texts_for_keys_starting('1')) {
      int best = -1, fallback = -1;
      for (std::size_t i = 0; i < cities.size(); ++i) {
        const City& city = cities[i];
        if (!starts_with(description, city.province)) continue;
        const std::string_view rest = description.substr(city.province.size());
        if (city.city != city.province && rest.find(city.city) != std::string_view::npos) {
          if (best < 0 || cities[static_cast<std::size_t>(best)].city.size() < city.city.size()) best = static_cast<int>(i);
        } else if (city.city == city.province && fallback < 0) {
          fallback = static_cast<int>(i);
        }
      }
      if (best < 0) best = fallback;
      if (best >= 0) geocode_city_.emplace(description, best);
    }
  }
}

MobileBlock PhoneDirectory::block_of(std::string_view prefix, const MobileBlock* label) const {
  if (const MobileBlock block = mobile_block(prefix); block.op != Operator::kNone) return block;
  if (label != nullptr && label->op != Operator::kNone) return *label;
  // libphonenumber's carrier, by a key of at least a whole block: its
  // two-digit key "15" would also claim the unallocated 154.
  if (carriers_) {
    if (const auto name = carriers_->longest_prefix(prefix, 3)) {
      if (const Operator op = operator_named(*name); op != Operator::kNone) return {op, NumberKind::kBasic};
    }
  }
  return {};
}

MobileAnswer PhoneDirectory::mobile(std::string_view query) const {
  MobileAnswer answer;
  answer.query = shown_query(query);
  const std::string typed = number_as_typed(query);
  const std::string_view digits = without_country_code(typed);
  if (digits.empty()) {
    answer.problem = kEnterNumber;
  } else if (!all_ascii_digits(digits)) {
    answer.problem = kDigitsOnly;
  } else if (digits.size() < 7) {
    answer.problem = kTooShort;
  } else if (digits.size() > 11) {
    answer.problem = kTooLong;
  } else if (digits[0] != '1' || digits[1] < '3') {
    answer.problem = kNotMobile;
  }
  if (!answer.problem.empty()) return answer;

  answer.number = std::string(digits);
  answer.prefix = answer.number.substr(0, 7);
  const auto prefix = static_cast<std::uint32_t>(std::stoul(answer.prefix));
  const auto set_block = [&](const MobileBlock& block) {
    answer.number_kind = block.kind;
    answer.card_type = card_type(block);
  };

  if (prefixes_) {
    if (const auto entry = prefixes_->find(prefix)) {
      const City& city = *entry->city;
      answer.outcome = MobileAnswer::Outcome::kFound;
      answer.province = city.province;
      answer.city = city.city;
      answer.place = place_name(city.province, city.city);
      set_block(block_of(answer.prefix, &carrier_blocks_[static_cast<std::size_t>(prefixes_->carrier_index(prefix))]));
      answer.area_code = city.area_code;
      answer.postal_code = city.postal_code;
      answer.source = kPrefixSource;
      answer.data_date = prefixes_->data_date();
      return answer;
    }
  }
  set_block(block_of(answer.prefix, nullptr));
  if (geocodes_) {
    if (const auto description = geocodes_->longest_prefix(answer.prefix, 3)) {
      answer.outcome = MobileAnswer::Outcome::kFound;
      answer.place = std::string(*description);
      const auto city = geocode_city_.find(*description);
      if (city != geocode_city_.end()) {
        const City& found = prefixes_->cities()[static_cast<std::size_t>(city->second)];
        answer.province = found.province;
        answer.city = found.city;
        answer.area_code = found.area_code;
        answer.postal_code = found.postal_code;
      }
      answer.source = kLibphonenumberSource;
      answer.data_date = kLibphonenumberDate;
      return answer;
    }
  }
  answer.outcome = prefixes_ || geocodes_ ? MobileAnswer::Outcome::kNotInData : MobileAnswer::Outcome::kNoData;
  answer.place = prefixes_ || geocodes_ ? kNotInData : kNotInstalled;
  return answer;
}

AreaCodeAnswer PhoneDirectory::area_code(std::string_view query) const {
  AreaCodeAnswer answer;
  answer.query = shown_query(query);
  // A whole mobile number however it is written ("139-1234-5678", the
  // window sends any input with a "-" here) answers as the mobile lookup.
  if (const std::string typed = number_as_typed(query); reads_as_mobile(without_country_code(typed))) {
    answer.outcome = AreaCodeAnswer::Outcome::kMobile;
    answer.mobile = mobile(query);
    return answer;
  }
  std::string folded = fold_full_width(query);
  // The input box's hint "区号-电话 可为7位手机号码段", whole or cut at its blank.
  if (starts_with(folded, kAreaCodeHint)) return answer;
  // Brackets round the area code, as people write it: "(0519) 8888 8888"
  // reads as "0519-8888 8888". Not when a "-" comes first: "(0519-8888)".
  if (const std::size_t open = folded.find_first_not_of(" \t"); open != std::string::npos && folded[open] == '(') {
    const std::size_t close = folded.find(')', open);
    if (close != std::string::npos && folded.find('-', open) > close) folded[close] = '-';
  }

  // The parts between the "-"s, each read as typed: "0519 - 8888 8888".
  std::string_view rest = folded;
  const auto next_part = [&rest] {
    const std::size_t dash = rest.find('-');
    std::string part = number_as_typed(rest.substr(0, dash));
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    return part;
  };
  const bool has_dash = folded.find('-') != std::string::npos;
  std::string head = next_part();
  if (has_dash && (head == "+86" || head == "0086" || head == "86")) head = next_part();
  if (head.empty()) return answer;  // "-1234": nothing to look up
  if (!all_ascii_digits(head)) {
    answer.outcome = AreaCodeAnswer::Outcome::kInvalid;
    answer.problem = kAreaDigitsOnly;
    return answer;
  }
  if (head[0] == '1' && head.size() >= 7) {
    answer.outcome = AreaCodeAnswer::Outcome::kMobile;
    answer.mobile = mobile(head);
    return answer;
  }
  const std::string code = head[0] == '0' ? head : "0" + head;
  const bool well_formed = code == "010" || (code.size() == 3 && code[1] == '2') ||
                           (code.size() == 4 && code[1] >= '3' && code[1] <= '9');
  if (!well_formed) {
    answer.outcome = AreaCodeAnswer::Outcome::kInvalid;
    answer.problem = kAreaShape;
    return answer;
  }
  answer.area_code = code;
  if (!is_area_code(code)) {
    answer.outcome = AreaCodeAnswer::Outcome::kNotAreaCode;
    return answer;
  }
  std::vector<std::string> sources, dates;
  if (const auto places = places_by_area_code_.find(code); places != places_by_area_code_.end()) {
    answer.places = places->second;
    sources.emplace_back(kPrefixSource);
    dates.push_back(prefixes_->data_date());
  }
  if (geocodes_) {
    // libphonenumber writes a range holding one code by its first two
    // digits ("33" for 0335): safe here, the code is known to exist.
    if (const auto description = geocodes_->longest_prefix(std::string_view(code).substr(1), 2)) {
      answer.geocode = std::string(*description);
      sources.emplace_back(kLibphonenumberSource);
      dates.emplace_back(kLibphonenumberDate);
    }
  }
  if (answer.places.empty() && answer.geocode.empty()) {
    answer.outcome = prefixes_ || geocodes_ ? AreaCodeAnswer::Outcome::kUnknown : AreaCodeAnswer::Outcome::kNoData;
    return answer;
  }
  answer.outcome = AreaCodeAnswer::Outcome::kFound;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    answer.source += (i ? " + " : "") + sources[i];
    answer.data_date += (i ? " + " : "") + dates[i];
  }
  return answer;
}

}  // namespace chaxun::sites::phone
