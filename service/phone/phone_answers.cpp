#include "service/phone/phone_answers.h"

#include <algorithm>
#include <array>

#include "encoding/lossy_text.h"
#include "text/ascii.h"

namespace chaxun::sites::phone {
namespace {

// Fixed texts are written here in GBK and used in UTF-8, converted once.
struct Texts {
  std::string china = gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA");  // 中国
  std::string virtual_suffix = gbk_to_utf8_lossy("\xD0\xE9\xC4\xE2");  // 虚拟
  std::string virtual_operator =
      gbk_to_utf8_lossy("\xA3\xA8\xD0\xE9\xC4\xE2\xD4\xCB\xD3\xAA\xC9\xCC\xA3\xA9");  // （虚拟运营商）
  std::string unknown = gbk_to_utf8_lossy("\xCE\xB4\xD6\xAA");  // 未知
  std::string not_in_data =
      gbk_to_utf8_lossy("\xB8\xC3\xBA\xC5\xB6\xCE\xB2\xBB\xD4\xDA\xCA\xFD\xBE\xDD\xD6\xD0");  // 该号段不在数据中
  std::string not_installed = gbk_to_utf8_lossy(
      "\xBA\xC5\xC2\xEB\xB9\xE9\xCA\xF4\xB5\xD8\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0");  // 号码归属地数据未安装
  std::string enter_number = gbk_to_utf8_lossy("\xC7\xEB\xCA\xE4\xC8\xEB\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB");  // 请输入手机号码
  std::string digits_only = gbk_to_utf8_lossy(
      "\xBA\xC5\xC2\xEB\xD6\xBB\xC4\xDC\xD3\xC9\xCA\xFD\xD7\xD6\xD7\xE9\xB3\xC9");  // 号码只能由数字组成
  std::string too_short = gbk_to_utf8_lossy("\xBA\xC5\xC2\xEB\xB2\xBB\xD7\xE3" "7\xCE\xBB");  // 号码不足7位
  std::string too_long = gbk_to_utf8_lossy("\xBA\xC5\xC2\xEB\xB3\xAC\xB9\xFD" "11\xCE\xBB");  // 号码超过11位
  std::string not_mobile = gbk_to_utf8_lossy(
      "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xD2\xD4" "13\xD6\xC1" "19\xBF\xAA\xCD\xB7");  // 手机号码以13至19开头
  std::string area_digits_only = gbk_to_utf8_lossy(
      "\xC7\xF8\xBA\xC5\xD6\xBB\xC4\xDC\xD3\xC9\xCA\xFD\xD7\xD6\xD7\xE9\xB3\xC9");  // 区号只能由数字组成
  std::string area_shape = gbk_to_utf8_lossy(
      "\xC7\xF8\xBA\xC5\xD3\xA6\xCE\xAA" "010\xA1\xA2" "02X\xBB\xF2" "0XXX");  // 区号应为010、02X或0XXX
  // Carriers by block: index = Operator.
  std::array<std::string, 9> operators = {
      "",
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xD2\xC6\xB6\xAF"),  // 中国移动
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xC1\xAA\xCD\xA8"),  // 中国联通
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xB5\xE7\xD0\xC5"),  // 中国电信
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xB9\xE3\xB5\xE7"),  // 中国广电
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xCE\xC0\xCD\xA8"),  // 中国卫通
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xD2\xC6\xB6\xAF\xA3\xA8\xD0\xE9\xC4\xE2\xD4\xCB\xD3\xAA\xC9\xCC\xA3\xA9"),  // 中国移动（虚拟运营商）
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xC1\xAA\xCD\xA8\xA3\xA8\xD0\xE9\xC4\xE2\xD4\xCB\xD3\xAA\xC9\xCC\xA3\xA9"),  // 中国联通（虚拟运营商）
      gbk_to_utf8_lossy("\xD6\xD0\xB9\xFA\xB5\xE7\xD0\xC5\xA3\xA8\xD0\xE9\xC4\xE2\xD4\xCB\xD3\xAA\xC9\xCC\xA3\xA9"),  // 中国电信（虚拟运营商）
  };
};

const Texts& texts() {
  static const Texts instance;
  return instance;
}

enum Operator : std::uint8_t {
  kNone,
  kMobile,
  kUnicom,
  kTelecom,
  kBroadnet,
  kSatellite,
  kMobileVirtual,
  kUnicomVirtual,
  kTelecomVirtual,
};

// Mainland blocks 130-199 (170 is split by its fourth digit, 1349 is the
// satellite operator's). Blocks for data cards and IoT count with their operator.
constexpr std::array<Operator, 70> kBlocks = {
    kUnicom,  kUnicom,         kUnicom,  kTelecom,        kMobile,   kMobile,  kMobile,        kMobile,         kMobile,  kMobile,   // 13x
    kUnicom,  kTelecom,        kNone,    kNone,           kMobile,   kUnicom,  kUnicom,        kMobile,         kMobile,  kTelecom,  // 14x
    kMobile,  kMobile,         kMobile,  kTelecom,        kNone,     kUnicom,  kUnicom,        kMobile,         kMobile,  kMobile,   // 15x
    kNone,    kNone,           kTelecomVirtual, kNone,    kNone,     kMobileVirtual, kUnicom,  kUnicomVirtual,  kNone,    kNone,     // 16x
    kNone,    kUnicomVirtual,  kMobile,  kTelecom,        kTelecom,  kUnicom,  kUnicom,        kTelecom,        kMobile,  kNone,     // 17x
    kTelecom, kTelecom,        kMobile,  kMobile,         kMobile,   kUnicom,  kUnicom,        kMobile,         kMobile,  kTelecom,  // 18x
    kTelecom, kTelecom,        kBroadnet, kTelecom,       kNone,     kMobile,  kUnicom,        kMobile,         kMobile,  kTelecom,  // 19x
};
// 1700-1709.
constexpr std::array<Operator, 10> k170 = {kTelecomVirtual, kTelecomVirtual, kTelecomVirtual, kMobileVirtual,
                                           kUnicomVirtual,  kMobileVirtual,  kMobileVirtual,  kUnicomVirtual,
                                           kUnicomVirtual,  kUnicomVirtual};

Operator block_operator(std::string_view digits) {
  if (digits.size() < 3 || digits[0] != '1' || digits[1] < '3' || digits[1] > '9' || digits[2] < '0' ||
      digits[2] > '9')
    return kNone;
  const int block = (digits[1] - '0') * 10 + (digits[2] - '0');
  if (block == 70) return digits.size() >= 4 && digits[3] >= '0' && digits[3] <= '9' ? k170[digits[3] - '0'] : kNone;
  if (block == 34 && digits.size() >= 4 && digits[3] == '9') return kSatellite;
  return kBlocks[static_cast<std::size_t>(block - 30)];
}

bool is_virtual(Operator op) { return op == kMobileVirtual || op == kUnicomVirtual || op == kTelecomVirtual; }

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// `text` without ASCII blanks, tabs and the GBK full-width blank, keeping at
// most `limit` bytes (enough to tell "too long"); `cut` says whether more followed.
std::string without_blanks(std::string_view text, std::size_t limit, bool& cut) {
  std::string out;
  cut = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (c == '\xA1' && i + 1 < text.size() && text[i + 1] == '\xA1') {
      ++i;
      continue;
    }
    if (out.size() == limit) {
      cut = true;
      break;
    }
    out += c;
  }
  return out;
}

// Drops a leading country code from a number that starts with 1 after it.
std::string_view without_country_code(std::string_view digits) {
  for (std::string_view code : {"+86", "0086", "86"}) {
    if (starts_with(digits, code) && digits.size() > code.size() && digits[code.size()] == '1' &&
        (code != "86" || digits.size() - code.size() >= 7))
      return digits.substr(code.size());
  }
  return digits;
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

std::string_view block_carrier(std::string_view digits) { return texts().operators[block_operator(digits)]; }

std::string shown_query(std::string_view text) {
  constexpr std::size_t kMaxCharacters = 40;
  // Enough bytes for 40 characters, the cut moved back to the start of a
  // UTF-8 character (at most three bytes) so that long UTF-8 is still read as UTF-8.
  std::size_t end = std::min(text.size(), kMaxCharacters * 4);
  for (int back = 0; back < 3 && end > 0 && end < text.size() &&
                     (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
       ++back)
    --end;
  const std::string_view head = text.substr(0, end);
  std::string utf8 = is_utf8(head) ? std::string(head) : gbk_to_utf8_lossy(head);
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) != 0x80 && ++characters > kMaxCharacters) break;
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  // A cut inside the bytes read may split a character: drop its start.
  if (characters > kMaxCharacters || head.size() < text.size()) {
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80) != 0 && !is_utf8(out)) out.pop_back();
    out += "\xE2\x80\xA6";  // …
  }
  return out;
}

PhoneDirectory::PhoneDirectory(std::optional<MobilePrefixTable> prefixes, std::optional<PrefixDescriptions> geocodes,
                               std::optional<PrefixDescriptions> carriers)
    : prefixes_(std::move(prefixes)), geocodes_(std::move(geocodes)), carriers_(std::move(carriers)) {
  const Texts& t = texts();
  if (prefixes_) {
    // "移动" -> "中国移动", "联通虚拟" -> "中国联通（虚拟运营商）", "未知" -> "" (ask the block).
    for (const std::string& carrier : prefixes_->carriers()) {
      std::string name;
      if (carrier != t.unknown) {
        std::string_view base = carrier;
        const bool virtual_operator =
            base.size() > t.virtual_suffix.size() && base.substr(base.size() - t.virtual_suffix.size()) == t.virtual_suffix;
        if (virtual_operator) base.remove_suffix(t.virtual_suffix.size());
        name = (starts_with(base, t.china) ? "" : t.china) + std::string(base) + (virtual_operator ? t.virtual_operator : "");
      }
      carrier_names_.push_back(std::move(name));
    }
  }
  if (prefixes_) {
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

MobileAnswer PhoneDirectory::mobile(std::string_view query) const {
  const Texts& t = texts();
  MobileAnswer answer;
  answer.query = shown_query(query);
  bool cut = false;
  const std::string compact = without_blanks(query, 32, cut);
  const std::string_view digits = without_country_code(compact);
  if (digits.empty()) {
    answer.problem = t.enter_number;
  } else if (!all_ascii_digits(digits)) {
    answer.problem = t.digits_only;
  } else if (digits.size() < 7) {
    answer.problem = t.too_short;
  } else if (digits.size() > 11 || cut) {
    answer.problem = t.too_long;
  } else if (digits[0] != '1' || digits[1] < '3') {
    answer.problem = t.not_mobile;
  }
  if (!answer.problem.empty()) return answer;

  answer.number = std::string(digits);
  answer.prefix = answer.number.substr(0, 7);
  const auto prefix = static_cast<std::uint32_t>(std::stoul(answer.prefix));

  // The carrier when the table does not name it: a virtual block says so
  // itself, otherwise libphonenumber's carrier, then the block's operator.
  const auto fallback_carrier = [&]() -> std::string {
    const Operator op = block_operator(digits);
    if (!is_virtual(op) && carriers_) {
      if (const auto carrier = carriers_->longest_prefix(answer.prefix, 2)) return std::string(*carrier);
    }
    return op == kNone ? t.unknown : t.operators[op];
  };

  if (prefixes_) {
    if (const auto entry = prefixes_->find(prefix)) {
      const City& city = *entry->city;
      answer.outcome = MobileAnswer::Outcome::kFound;
      answer.province = city.province;
      answer.city = city.city;
      answer.place = place_name(city.province, city.city);
      const std::string& name = carrier_names_[static_cast<std::size_t>(prefixes_->carrier_index(prefix))];
      answer.card_type = name.empty() ? fallback_carrier() : name;
      answer.area_code = city.area_code;
      answer.postal_code = city.postal_code;
      answer.source = kPrefixSource;
      answer.data_date = prefixes_->data_date();
      return answer;
    }
  }
  answer.card_type = fallback_carrier();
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
  answer.place = prefixes_ || geocodes_ ? t.not_in_data : t.not_installed;
  return answer;
}

AreaCodeAnswer PhoneDirectory::area_code(std::string_view query) const {
  const Texts& t = texts();
  AreaCodeAnswer answer;
  answer.query = shown_query(query);
  bool cut = false;
  const std::string compact = without_blanks(query, 64, cut);
  // The input box's hint "区号-电话 可为7位手机号码段", whole or cut at its blank.
  if (starts_with(compact, "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0")) return answer;  // 区号-电话

  std::string_view rest = compact;
  std::string_view head = rest.substr(0, rest.find('-'));
  if (head == "+86" || head == "0086" || head == "86") {
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
      rest = rest.substr(dash + 1);
      head = rest.substr(0, rest.find('-'));
    }
  }
  if (head.empty()) return answer;  // "-1234": nothing to look up
  if (!all_ascii_digits(head)) {
    answer.outcome = AreaCodeAnswer::Outcome::kInvalid;
    answer.problem = t.area_digits_only;
    return answer;
  }
  if (head[0] == '1' && head.size() >= 7) {
    answer.outcome = AreaCodeAnswer::Outcome::kMobile;
    answer.mobile = mobile(head);
    return answer;
  }
  const std::string code = head[0] == '0' ? std::string(head) : "0" + std::string(head);
  const bool well_formed = code == "010" || (code.size() == 3 && code[1] == '2') ||
                           (code.size() == 4 && code[1] >= '3' && code[1] <= '9');
  if (!well_formed) {
    answer.outcome = AreaCodeAnswer::Outcome::kInvalid;
    answer.problem = t.area_shape;
    return answer;
  }
  answer.area_code = code;
  std::vector<std::string> sources, dates;
  if (const auto places = places_by_area_code_.find(code); places != places_by_area_code_.end()) {
    answer.places = places->second;
    sources.emplace_back(kPrefixSource);
    dates.push_back(prefixes_->data_date());
  }
  if (geocodes_) {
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
