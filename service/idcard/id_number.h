// What a resident ID card number says by itself, without any data file: its
// region code, date of birth, sex and check character, and which of its
// checks fail. Pure; never throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace chaxun::sites {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// True for a date that exists in the proleptic Gregorian calendar (years 1 to 9999).
bool is_real_date(const CivilDate& date);

struct IdNumber {
  // The number as typed, UTF-8: full-width forms folded, number separators
  // dropped (service/common/typed_number.h), a final "x" of 18 characters as "X".
  std::string number;
  std::size_t length = 0;  // characters of `number` (a non-ASCII character counts as one)
  // Length and characters: 18 = 17 digits and a digit or X; 15 = 15 digits.
  bool length_ok = false;      // 15 or 18 characters
  bool characters_ok = false;  // only the characters allowed at each place (false when the length is wrong)
  // Each field is set when its characters are digits, whatever the other checks say.
  std::optional<std::string> region_code;  // the first six characters
  std::optional<CivilDate> birth;          // as written (15 characters: 19YYMMDD)
  bool birth_ok = false;                   // birth is a real date, not after `today`, not before 1850
  std::optional<bool> male;                // from the sequence number's last digit: odd is male
  // The check character (18 characters with 17 digits): what it should be and what it is.
  std::optional<char> check_expected;
  std::optional<char> check_given;  // '?' when that character is not ASCII
  // The 18-character form of a valid 15-character number ("19" inserted, check character added).
  std::optional<std::string> upgraded;

  bool check_ok() const { return !check_expected || check_expected == check_given; }
};

// The check character of ISO 7064 MOD 11-2 for 17 digits ('0'-'9' or 'X');
// nullopt unless `first17` is exactly 17 ASCII digits.
std::optional<char> id_check_character(std::string_view first17);

// Reads `input` (any bytes; UTF-8 when it is well-formed UTF-8, else GBK) as
// people type numbers: full-width digits and letters folded, the separators
// of is_number_separator() (blanks, '-', '.', brackets, also full-width)
// dropped anywhere. Every other character counts, and lengths and positions
// count characters, not bytes: 18 full-width digits are 18 digits, "１２中"
// has 3 characters. A wrong length still yields a region code when the first
// six characters are digits.
IdNumber parse_id_number(std::string_view input, const CivilDate& today);

}  // namespace chaxun::sites
