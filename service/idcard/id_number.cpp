/*
 * Reads a typed ID number into an IdNumber. The input is folded to UTF-8 by number_as_typed and
 * split into characters, and each field is read by character position. A non-ASCII character
 * therefore makes its slice fail the digit test instead of shifting later fields. The region code
 * is read before the length check returns; the date, sex, check character and upgraded form need
 * 15 or 18 characters.
 */
#include "service/idcard/id_number.h"

#include <vector>

#include "encoding/lossy_text.h"
#include "service/common/typed_number.h"
#include "service/common/utf8_characters.h"
#include "text/ascii.h"

namespace chaxun::sites {
namespace {

// Assumes ASCII digits; each caller checks all_ascii_digits first and passes at most four digits,
// so the value stays small.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Characters [from, from + count) of `chars` joined; the bytes of a slice
// holding a non-ASCII character are never all digits.
std::string slice(const std::vector<std::string_view>& chars, std::size_t from, std::size_t count) {
  std::string out;
  // Stops at the end of chars, so a slice near the end can be shorter than count; callers compare
  // byte sizes to catch that.
  for (std::size_t i = from; i < from + count && i < chars.size(); ++i) out += chars[i];
  return out;
}

// Strictly earlier; equal dates give false, so a birth date equal to today is not after today.
bool before(const CivilDate& a, const CivilDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

}  // namespace

bool is_real_date(const CivilDate& date) {
  // 1900 is not a leap year (divisible by 100, not by 400) while 2000 is, so 1900-02-29 fails and
  // 2000-02-29 passes.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) return false;
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  return date.day <= kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

std::optional<char> id_check_character(std::string_view first17) {
  static constexpr int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  if (first17.size() != 17 || !all_ascii_digits(first17)) return std::nullopt;
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (first17[i] - '0') * kWeights[i];
  // The remainder indexes the string: a sum with remainder 0 gives '1', 1 gives '0', 2 gives 'X'.
  return "10X98765432"[sum % 11];
}

IdNumber parse_id_number(std::string_view input, const CivilDate& today) {
  IdNumber id;
  // Bytes that are not well-formed UTF-8 are taken as GBK, so every later step sees UTF-8.
  id.number = number_as_typed(is_utf8(input) ? std::string(input) : gbk_to_utf8_lossy(input));
  std::vector<std::string_view> chars = utf8_characters(id.number);
  id.length = chars.size();
  if (id.length == 18 && chars.back() == "x") {
    id.number.back() = 'X';
    chars = utf8_characters(id.number);
  }
  id.length_ok = id.length == 15 || id.length == 18;
  const std::string region = slice(chars, 0, 6);
  // Set even when the length is wrong, provided the first six characters are ASCII digits.
  if (region.size() == 6 && all_ascii_digits(region)) id.region_code = region;
  if (!id.length_ok) return id;

  // From here on every character is one byte when the characters are right.
  const bool long_form = id.length == 18;
  const std::string first17 = slice(chars, 0, 17);
  // Byte size equal to character count means every character is a single byte.
  id.characters_ok = id.number.size() == id.length &&
                     (long_form ? all_ascii_digits(first17) && (is_ascii_digit(chars[17][0]) || chars[17] == "X")
                                : all_ascii_digits(id.number));
  const std::string date = long_form ? slice(chars, 6, 8) : slice(chars, 6, 6);
  if (date.size() == (long_form ? 8u : 6u) && all_ascii_digits(date)) {
    CivilDate d;
    // A 15-character number has a two-digit year read as 19YY; "850101" gives 1985-01-01, and the
    // month and day sit in the last four digits in both forms.
    d.year = long_form ? number(date.substr(0, 4)) : 1900 + number(date.substr(0, 2));
    d.month = number(date.substr(date.size() - 4, 2));
    d.day = number(date.substr(date.size() - 2, 2));
    id.birth = d;
    id.birth_ok = is_real_date(d) && d.year >= 1850 && !before(today, d);
  }
  // Position 16 of 18 or 14 of 15; the sex is read even when other checks fail, and odd means
  // male.
  const std::string_view sex = chars[long_form ? 16 : 14];
  if (sex.size() == 1 && is_ascii_digit(sex[0])) id.male = (sex[0] - '0') % 2 == 1;
  if (long_form) {
    id.check_expected = id_check_character(first17);
    // A non-ASCII final character is stored as '?', which no expected check character equals, so
    // check_ok is false.
    if (id.check_expected) id.check_given = chars[17].size() == 1 ? chars[17][0] : '?';
  } else if (id.characters_ok) {
    // Only when all 15 characters are digits, so the upgraded prefix is 17 digits and the check
    // character is present; "110105491231002" becomes "11010519491231002" plus its check
    // character.
    std::string upgraded = id.number.substr(0, 6) + "19" + id.number.substr(6);
    id.upgraded = upgraded + *id_check_character(upgraded);
  }
  return id;
}

}  // namespace chaxun::sites
