// GBK texts the lookup tests share: what the fixture pages hold and what the
// lookups show for them.
#pragma once

#include "text/text.h"

namespace chaxun::gbk {

inline const Text kChongqing = "\xD6\xD8\xC7\xEC";                     // 重庆
inline const Text kChongqingCity = "\xD6\xD8\xC7\xEC\xCA\xD0";         // 重庆市
inline const Text kLiangping = "\xC1\xBA\xC6\xBD";                     // 梁平
inline const Text kLiangpingCounty = "\xC1\xBA\xC6\xBD\xCF\xD8";       // 梁平县
inline const Text kLiangpingDistrict = "\xC1\xBA\xC6\xBD\xC7\xF8";     // 梁平区
inline const Text kLiangshan = "\xC1\xBA\xC9\xBD\xD5\xF2";             // 梁山镇
inline const Text kPingjin = "\xC6\xC1\xBD\xF5\xD5\xF2";               // 屏锦镇
inline const Text kGlobal = "\xC8\xAB\xC7\xF2\xCD\xA8";                // 全球通
inline const Text kTelecom = "\xB5\xE7\xD0\xC5";                       // 电信
inline const Text kMale = "\xC4\xD0";                                  // 男
inline const Text kFemale = "\xC5\xAE";                                // 女
inline const Text kYear = "\xC4\xEA";                                  // 年
inline const Text kMonth = "\xD4\xC2";                                 // 月
inline const Text kDay = "\xC8\xD5";                                   // 日
inline const Text kFullWidthColon = "\xA3\xBA";                        // ：
inline const Text kFullWidthSpace = "\xA1\xA1";                        // 　
inline const Text kCircle = "\xA1\xF2";                                // ◎
inline const Text kNextPage = "\xCF\xC2\xD2\xBB\xD2\xB3";              // 下一页
inline const Text kSexLabel = "\xD0\xD4\xB1\xF0\xA3\xBA";              // 性别：
inline const Text kIssueMarker = "\xB7\xA2\xD6\xA4\xB5\xD8";           // 发证地
inline const Text kLocationLabel = "\xB1\xBE\xD5\xBE\xD6\xF7\xCA\xFD\xBE\xDD\xA3\xBA";  // 本站主数据：
inline const Text kIdBlockStart =
    "\xB5\xE3\xBB\xF7\xD5\xE2\xC0\xEF\xB2\xE9\xD1\xAF\xD1\xE9\xD6\xA4\xC9\xED\xB7\xDD\xD6\xA4"
    "\xBA\xC5\xC2\xEB\xBC\xB0\xD5\xD5\xC6\xAC\xB5\xC4\xD5\xE6\xCA\xB5\xD7\xCA\xC1\xCF";  // 点击这里查询验证身份证号码及照片的真实资料
inline const Text kIdBlockEnd = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB *++</td>";  // 查询结果 *++</td>

// The lines of the fixture pages' answers.
inline const Text kBirthDate = "1990" + kYear + "01" + kMonth + "01" + kDay;  // 1990年01月01日
inline const Text kIpLocation = kChongqingCity + " " + kTelecom;             // 重庆市 电信
inline const Text kPresentLabel =
    "\xB2\xBF\xB7\xD6\xBB\xF2\xC8\xAB\xB2\xBF\xCF\xD6\xCE\xAA\xA3\xBA";  // 部分或全部现为：
// area_code.html with every ":" as "：".
inline const Text kAreaCodeShown = "<html><body>\xC7\xF8\xBA\xC5" + kFullWidthColon + "023 " +  // 区号
                                   kChongqingCity + "<br>\xB8\xFC\xD0\xC2 12" + kFullWidthColon + "30" +  // 更新
                                   kFullWidthColon + "45 <a href=\"http" + kFullWidthColon +
                                   "//x/\">x</a></body></html>\n";

}  // namespace chaxun::gbk
