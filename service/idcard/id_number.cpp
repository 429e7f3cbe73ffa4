#include "service/idcard/id_number.h"

#include "text/ascii.h"

namespace chaxun::sites {
namespace {

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool before(const CivilDate& a, const CivilDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

}  // namespace

bool is_real_date(const CivilDate& date) {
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
  return "10X98765432"[sum % 11];
}

IdNumber parse_id_number(std::string_view input, const CivilDate& today) {
  while (!input.empty() && input.front() == ' ') input.remove_prefix(1);
  while (!input.empty() && input.back() == ' ') input.remove_suffix(1);
  IdNumber id;
  id.number = std::string(input);
  if (id.number.size() == 18 && id.number.back() == 'x') id.number.back() = 'X';
  const std::string_view n = id.number;
  id.length_ok = n.size() == 15 || n.size() == 18;
  if (n.size() >= 6 && all_ascii_digits(n.substr(0, 6))) id.region_code = std::string(n.substr(0, 6));
  if (!id.length_ok) return id;

  const bool long_form = n.size() == 18;
  id.characters_ok = long_form ? all_ascii_digits(n.substr(0, 17)) && (all_ascii_digits(n.substr(17)) || n.back() == 'X')
                               : all_ascii_digits(n);
  const std::string_view date = long_form ? n.substr(6, 8) : n.substr(6, 6);
  if (all_ascii_digits(date)) {
    CivilDate d;
    d.year = long_form ? number(date.substr(0, 4)) : 1900 + number(date.substr(0, 2));
    d.month = number(date.substr(date.size() - 4, 2));
    d.day = number(date.substr(date.size() - 2, 2));
    id.birth = d;
    id.birth_ok = is_real_date(d) && d.year >= 1850 && !before(today, d);
  }
  const char sex_digit = long_form ? n[16] : n[14];
  if (sex_digit >= '0' && sex_digit <= '9') id.male = (sex_digit - '0') % 2 == 1;
  if (long_form) {
    id.check_expected = id_check_character(n.substr(0, 17));
    if (id.check_expected) id.check_given = n[17];
  } else if (id.characters_ok) {
    std::string first17 = std::string(n.substr(0, 6)) + "19" + std::string(n.substr(6));
    id.upgraded = first17 + *id_check_character(first17);
  }
  return id;
}

}  // namespace chaxun::sites
