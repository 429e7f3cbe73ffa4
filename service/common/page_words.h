// Pieces the kinds build their answer texts from. Answers are UTF-8: data read
// from the UTF-8 files stays UTF-8, and the kinds' own words are UTF-8
// literals. u8() turns a GBK text of the wire contract (a page's marker) into
// UTF-8 where an answer must be compared with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// Full-width punctuation.
inline constexpr std::string_view kFullWidthSemicolon = "；";
inline constexpr std::string_view kFullWidthOpen = "（";
inline constexpr std::string_view kFullWidthClose = "）";

// A GBK text (a literal of the program's) as UTF-8. Bytes that are not GBK
// become U+FFFD; "" gives "".
std::string u8(std::string_view gbk);

// `parts` with `separator` between each two: "" for none, the one part for
// one. Empty parts are kept (each still gets its separators).
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace chaxun::sites
