// GBK texts the lookup tests share: what the fixture pages hold and what the
// lookups show for them.
#pragma once

#include "lookups/pages/id_card.h"
#include "lookups/pages/phone.h"
#include "lookups/site_contract.h"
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
// The markers the pages are cut at, as the lookups and the sites share them.
inline const Text kCircle{site::kPostalMark};          // ◎
inline const Text kNextPage{site::kPostalListEnd};     // 下一页
inline const Text kIssueMarker{site::kIdIssueMarker};  // 发证地
inline const Text kLocationLabel{site::kIpLocationStart};  // 本站主数据：
inline const Text kIdBlockStart{site::kIdBlockStart};
inline const Text kIdBlockEnd{site::kIdBlockEnd};  // 查询结果 *++</td>
inline const Text kPresentLabel{site::kIdPresentLabel};  // 部分或全部现为：

// The lines of the fixture pages' answers.
inline const Text kBirthDate = "1990" + kYear + "01" + kMonth + "01" + kDay;  // 1990年01月01日
inline const Text kIpLocation = kChongqingCity + " " + kTelecom;             // 重庆市 电信
// area_code.html with every ":" as "：".
inline const Text kAreaCodeShown = "<html><body>\xC7\xF8\xBA\xC5" + kFullWidthColon + "023 " +  // 区号
                                   kChongqingCity + "<br>\xB8\xFC\xD0\xC2 12" + kFullWidthColon + "30" +  // 更新
                                   kFullWidthColon + "45 <a href=\"http" + kFullWidthColon +
                                   "//x/\">x</a></body></html>\n";
// What the lookups show for the fixture pages of a mobile number, an ID card
// number and a two-word postal search.
inline const Text kMobileShown = Text(kMobileNumberLabel) + "1390000 \r\n" + Text(kMobilePlaceLabel) + kChongqing +
                                 " " + kLiangping + "\r\n" + Text(kMobileCardLabel) + kGlobal + "\r\n" +
                                 Text(kMobileAreaLabel) + "023\r\n" + Text(kMobilePostalLabel) + "405200";
inline const Text kIdCardShown = Text(kIdSexLine) + kMale + "\r\n" + Text(kIdBirthLine) + kBirthDate + "\r\n" +
                                 Text(kIdIssueLine) + kChongqingCity + kLiangpingCounty + "\r\n" + kPresentLabel +
                                 kChongqingCity + kLiangpingDistrict;
inline const Text kPostalCounty = kChongqingCity + " " + kLiangpingCounty;  // 重庆市 梁平县
inline const Text kPostalRowsShown = kPostalCounty + " 405200\r\n" + kPostalCounty + " " + kLiangshan +
                                     " 405200\r\n\r\n" + kPostalCounty + " " + kPingjin + " 405211\r\n";

}  // namespace chaxun::gbk
