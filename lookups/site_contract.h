// What the lookups send to the lookup sites and what they rely on in the
// answers: request paths, query and form field names, fixed query tails, the
// markers and the pattern the pages are cut with. One definition for both
// ends: the lookups build their requests and cut their pages with these, and
// the local lookup service (chaxun-sites) serves the same paths and writes
// pages carrying the same markers. The labels the lookups show are the
// program's own texts and stay beside the page processing (lookups/pages/).
//
// Every text is code page 936 (GBK) bytes. A URL is "http://" + host + the
// request prefix + the input (+ the tail, where there is one).
#pragma once

#include <string_view>

namespace chaxun::site {

// ---------------------------------------------------------------- requests

// Paths as the service routes them (without query).
inline constexpr std::string_view kAddressEchoPath = "/tools/getmyip.php";
inline constexpr std::string_view kAreaCodePath = "/iii.asp";
inline constexpr std::string_view kMobilePath = "/search.asp";
inline constexpr std::string_view kIpPath = "/ips.asp";
inline constexpr std::string_view kIdCardPath = "/idsearch/index.asp";
inline constexpr std::string_view kPostalSearchPath = "/post/search.asp";
inline constexpr std::string_view kPostalFormPath = "/post/Search.aspx";

// Query and form field names.
inline constexpr std::string_view kAreaCodeField = "title";
inline constexpr std::string_view kActionField = "action";
inline constexpr std::string_view kMobileField = "mobile";
inline constexpr std::string_view kIpField = "ip";
inline constexpr std::string_view kIdCardField = "userid";
inline constexpr std::string_view kSubmitField = "B1";
inline constexpr std::string_view kPostalAreaField = "area";
inline constexpr std::string_view kRegionField = "region";
inline constexpr std::string_view kCityField = "city";
inline constexpr std::string_view kCountyField = "county";
inline constexpr std::string_view kAddressField = "address";

// The action values the service dispatches on.
inline constexpr std::string_view kMobileAction = "mobile";
inline constexpr std::string_view kIpAction = "2";
inline constexpr std::string_view kIdCardAction = "idcard";
inline constexpr std::string_view kPostalAction = "area2zip";

// What follows the host in each GET, up to where the input goes.
// The mobile site is asked on port 8080 of its host.
inline constexpr std::string_view kAreaCodeRequest = "/iii.asp?title=";
inline constexpr std::string_view kMobileRequest = ":8080/search.asp?action=mobile&mobile=";
inline constexpr std::string_view kIpRequest = "/ips.asp?ip=";
inline constexpr std::string_view kIdCardRequest = "/idsearch/index.asp?action=idcard&userid=";
inline constexpr std::string_view kPostalSearchRequest = "/post/search.asp?area=";

// Fixed tails after the input.
inline constexpr std::string_view kIpTail = "&action=2";
// The search form's submit button B1 with its caption "查 询", form-encoded.
inline constexpr std::string_view kIdCardTail = "&B1=%B2%E9+%D1%AF";
inline constexpr std::string_view kPostalSearchTail = "&action=area2zip";

// The postal search form (POST). Two words: "region=" E1 "&county=" E2.
// Three words: "region=" E1 "&city=%CF%BD%CF%D8&county=" E2 "&address=" E3,
// where En is the n-th word with every byte percent-encoded.
inline constexpr std::string_view kPostalRegionPrefix = "region=";
inline constexpr std::string_view kPostalCountyPrefix = "&county=";
inline constexpr std::string_view kPostalCityPart = "&city=%CF%BD%CF%D8";  // city=辖县
inline constexpr std::string_view kPostalAddressPrefix = "&address=";
inline constexpr std::string_view kPostalCityValue = "\xCF\xBD\xCF\xD8";  // 辖县

// ---------------------------------------------------------------- answers

// Mobile page: five cells, each written class=tdc2> value </TD>, holding the
// number, its place of registration, the card type, the area code and the
// postal code (only the first kPostalCodeLength bytes of the last are shown).
inline constexpr std::string_view kMobileCellPattern = "class=tdc2>(.*?)</TD>";
inline constexpr std::string_view kMobileCellOpen = "class=tdc2>";
inline constexpr std::string_view kMobileCellClose = "</TD>";
inline constexpr int kMobileCellCount = 5;
inline constexpr int kPostalCodeLength = 6;

// IP page: the answer line follows the first ">>" and ends at the next
// "</font>"; the location follows the first "本站主数据：" and ends at the next
// "</li>".
inline constexpr std::string_view kIpAnswerStart = ">>";
inline constexpr std::string_view kIpAnswerEnd = "</font>";
inline constexpr std::string_view kIpLocationStart = "\xB1\xBE\xD5\xBE\xD6\xF7\xCA\xFD\xBE\xDD\xA3\xBA";  // 本站主数据：
inline constexpr std::string_view kIpLocationEnd = "</li>";

// ID card page: the result block between the two markers; inside it cells
// joined by the two separators (any letter case) and the four fields, each a
// label, the value and its end marker.
inline constexpr std::string_view kIdBlockStart =
    "\xB5\xE3\xBB\xF7\xD5\xE2\xC0\xEF\xB2\xE9\xD1\xAF\xD1\xE9\xD6\xA4\xC9\xED\xB7\xDD\xD6\xA4"
    "\xBA\xC5\xC2\xEB\xBC\xB0\xD5\xD5\xC6\xAC\xB5\xC4\xD5\xE6\xCA\xB5\xD7\xCA\xC1\xCF";  // 点击这里查询验证身份证号码及照片的真实资料
inline constexpr std::string_view kIdBlockEnd = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB *++</td>";  // 查询结果 *++</td>
inline constexpr std::string_view kIdCellSeparator2 = "</td><td class=\"tdc2\">";
inline constexpr std::string_view kIdCellSeparator3 = "</td><td class=\"tdc3\">";
inline constexpr std::string_view kIdCellEnd = "</td>";
inline constexpr std::string_view kIdLineEnd = "<br/>";
inline constexpr std::string_view kIdSexLabel = "\xD0\xD4\xB1\xF0\xA3\xBA";                    // 性别：
inline constexpr std::string_view kIdBirthLabel = "\xB3\xF6\xC9\xFA\xC8\xD5\xC6\xDA\xA3\xBA";  // 出生日期：
// The place-of-issue cut starts at the label without its colon.
inline constexpr std::string_view kIdIssueMarker = "\xB7\xA2\xD6\xA4\xB5\xD8";           // 发证地
inline constexpr std::string_view kIdIssueLabel = "\xB7\xA2\xD6\xA4\xB5\xD8\xA3\xBA";    // 发证地：
inline constexpr std::string_view kIdPresentLabel =
    "\xB2\xBF\xB7\xD6\xBB\xF2\xC8\xAB\xB2\xBF\xCF\xD6\xCE\xAA\xA3\xBA";  // 部分或全部现为：

// Postal pages. Search page: the result follows the first "◎" and ends at the
// next "</td>". Form answer: the list lies between the first "◎" and the next
// "下一页", rows joined by "</tr><tr>", each row's text following its "◎" (the
// first row's from its start) up to the row's first "</td>".
inline constexpr std::string_view kPostalMark = "\xA1\xF2";  // ◎
inline constexpr std::string_view kPostalCellEnd = "</td>";
inline constexpr std::string_view kPostalListEnd = "\xCF\xC2\xD2\xBB\xD2\xB3";  // 下一页
inline constexpr std::string_view kPostalRowSeparator = "</tr><tr>";
// Removed from the list before it is split into rows.
inline constexpr std::string_view kPostalRowCell =
    "<td class=\"tdc2\" align=\"left\" style=\"white-space:nowrap;\"><!";
inline constexpr std::string_view kPostalCityNoise = " \xCF\xBD\xCF\xD8";  // " 辖县"

// Every page: a non-breaking space entity, shown as one blank (the ID card
// block deletes it instead).
inline constexpr std::string_view kNbsp = "&nbsp;";

}  // namespace chaxun::site
