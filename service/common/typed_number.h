// Numbers as people type them: "139-1234-5678", "(+86) 139 1234 5678",
// "139.1234.5678", full-width digits from a Chinese input method, a lower-case
// "x" at the end of an ID number. The kinds read their queries through these
// helpers so that every route accepts the same forms. Pure; never throws.
#pragma once

#include <string>
#include <string_view>

namespace chaxun::sites {

// `query` with the full-width forms of ASCII characters made ASCII and the
// full-width blank made a space. The query is read as UTF-8 when it is
// well-formed UTF-8 (U+FF01-U+FF5E and U+3000 are folded), otherwise as GBK
// (the full-width row A3A1-A3FE, except ￥ A3A4 and ￣ A3FE, and the blank
// A1A1). Every other byte or character is copied unchanged, so the result is
// in the query's own encoding.
//   "１３９" (UTF-8 or GBK) -> "139";  "＋８６" -> "+86";  "中国" -> "中国"
std::string fold_full_width(std::string_view query);

// True for the characters people put between groups of digits: blanks (space,
// tab), '-', '.', '(', ')'.
constexpr bool is_number_separator(char c) {
  return c == ' ' || c == '\t' || c == '-' || c == '.' || c == '(' || c == ')';
}

// fold_full_width(query) with every number separator dropped. "+" and every
// other character stay, so "(+86) 139-1234-5678" -> "+8613912345678" and
// "139１２３4abc" -> "139123" "4abc"; the caller decides what may remain.
std::string number_as_typed(std::string_view query);

}  // namespace chaxun::sites
