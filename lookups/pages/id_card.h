// ID card lookup: the request to the ID card site and what its page puts into
// the display box. Pure; thread-safe.
#pragma once

#include <string_view>

#include "lookups/box_write.h"
#include "lookups/sites.h"
#include "text/text.h"

namespace chaxun {

// Labels of the four lines, 16 bytes each. The last is the page's own label.
inline constexpr std::string_view kIdSexLine = "        \xD0\xD4  \xB1\xF0\xA3\xBA";         // "        性  别："
inline constexpr std::string_view kIdBirthLine = "      \xB3\xF6\xC9\xFA\xC8\xD5\xC6\xDA\xA3\xBA";  // "      出生日期："
inline constexpr std::string_view kIdIssueLine = "      \xB7\xA2 \xD6\xA4 \xB5\xD8\xA3\xBA";      // "      发 证 地："
// Shown, before the four lines, when the page holds no result block.
inline constexpr std::string_view kIdBadInputMessage =
    "\xB2\xE9\xD1\xAF\xD0\xC5\xCF\xA2\xCA\xE4\xC8\xEB\xD3\xD0\xCE\xF3\xA1\xA3\xA1\xA3\xA1\xA3";  // 查询信息输入有误。。。

// "http://" + ID card host + "/idsearch/index.asp?action=idcard&userid=" + the
// input as it is (untrimmed, unencoded) + "&B1=%B2%E9+%D1%AF".
Text id_card_url(const Sites& sites, std::string_view input);

// The result block is what lies between "点击这里查询验证身份证号码及照片的真实资料"
// and "查询结果 *++</td>", with every "&nbsp;" (exact case) and every cell
// separator "</td><td class="tdc2">" / "...tdc3">" (any letter case) deleted.
// An empty block first sets the display box to "查询信息输入有误。。。".
// Then one append of four lines joined by CR LF (none after the last):
//   "        性  别：" value, "      出生日期：" value, "      发 证 地：" value and
//   "部分或全部现为：" value,
// each field cut from its label to its end marker ("</td>" for the first two,
// "<br/>" for the others) with both kept, the last 5 bytes dropped and the
// page's label replaced by the padded one wherever it occurs in the cut (the
// place-of-issue cut starts at "发证地" but only "发证地：" is replaced). A field
// whose label or end marker is missing gives its label-less empty line, so an
// empty block gives the message followed by three line breaks.
BoxWrites id_card_writes(std::string_view page);

}  // namespace chaxun
