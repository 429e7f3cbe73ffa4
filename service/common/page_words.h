// Pieces the kinds build their answer texts from. Data read from the UTF-8
// files stays UTF-8 inside the service; the kinds' own words are GBK
// literals, turned into UTF-8 with u8() where they join such data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// Full-width punctuation, GBK.
inline constexpr std::string_view kFullWidthSemicolon = "\xA3\xBB";  // ；
inline constexpr std::string_view kFullWidthOpen = "\xA3\xA8";       // （
inline constexpr std::string_view kFullWidthClose = "\xA3\xA9";      // ）

// A GBK text (a literal of the program's) as UTF-8. Bytes that are not GBK
// become U+FFFD; "" gives "".
std::string u8(std::string_view gbk);

// `parts` with `separator` between each two: "" for none, the one part for
// one. Empty parts are kept (each still gets its separators).
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace chaxun::sites
