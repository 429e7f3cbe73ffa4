// Phone lookups: the requests to the area-code and mobile sites and what their
// pages put into the display box. Pure; thread-safe.
#pragma once

#include <string_view>

#include "lookups/box_write.h"
#include "lookups/sites.h"
#include "text/text.h"

namespace chaxun {

// Labels of the five mobile lines, 10 bytes each.
inline constexpr std::string_view kMobileNumberLabel = "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xA3\xBA";  // 手机号码：
inline constexpr std::string_view kMobilePlaceLabel = "\xBA\xC5\xB9\xE9\xCA\xF4\xB5\xD8\xA3\xBA";   // 号归属地：
inline constexpr std::string_view kMobileCardLabel = "\xBF\xA8 \xC0\xE0 \xD0\xCD\xA3\xBA";          // 卡 类 型：
inline constexpr std::string_view kMobileAreaLabel = "\xC7\xF8    \xBA\xC5\xA3\xBA";                // 区    号：
inline constexpr std::string_view kMobilePostalLabel = "\xD3\xCA    \xB1\xE0\xA3\xBA";              // 邮    编：

// "http://" + area-code host + "/iii.asp?title=" + the input without blanks at
// its ends. Nothing is encoded.
Text area_code_url(const Sites& sites, std::string_view input);

// The whole page, every ASCII ":" turned into the full-width "：", as the
// display box's content, caret at the start: a set and a selection start.
BoxWrites area_code_writes(std::string_view page);

// "http://" + lookup host + ":8080/search.asp?action=mobile&mobile=" + the
// input as it is (untrimmed, unencoded).
Text mobile_url(const Sites& sites, std::string_view input);

// Every "&nbsp;" as a blank; then the group of every match of
// "class=tdc2>(.*?)</TD>" (case-sensitive, lazy, "." spans line ends). With
// exactly five values, one append of five labelled lines joined by CR LF (none
// after the last), the fifth value cut to its first 6 bytes; with any other
// count, no write at all.
BoxWrites mobile_writes(std::string_view page);

}  // namespace chaxun
