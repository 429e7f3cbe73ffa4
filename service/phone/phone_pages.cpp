/*
 * Renders phone answers as responses. mobile_page builds an HTML table of five labelled cells and
 * area_code_text a plain text answer with CR LF line ends. mobile_json and area_code_json pick an
 * HTTP status and leave the body to phone_json. The escaped byte constants are written as they
 * stand, while UTF-8 answer text passes through gbk() first. mobile_values and kLabels share one
 * order, which both the HTML table and the text lines depend on.
 */
#include "service/phone/phone_pages.h"

#include <array>
#include <string>

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "service/common/responses.h"
#include "service/phone/phone_json.h"

namespace chaxun::sites::phone {
namespace {

// The five labels of the mobile lookup, without their colon.
constexpr std::array<std::string_view, 5> kLabels = {
    "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB",  // 手机号码
    "\xBA\xC5\xB9\xE9\xCA\xF4\xB5\xD8",  // 号归属地
    "\xBF\xA8 \xC0\xE0 \xD0\xCD",        // 卡 类 型
    "\xC7\xF8    \xBA\xC5",              // 区    号
    "\xD3\xCA    \xB1\xE0",              // 邮    编
};
constexpr std::string_view kPageTitle = "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xB2\xE9\xD1\xAF";  // 手机号码查询
constexpr std::string_view kSourceLabel = "\xCA\xFD\xBE\xDD\xC0\xB4\xD4\xB4: ";              // 数据来源:
constexpr std::string_view kEnterNumber =
    "\xC7\xEB\xCA\xE4\xC8\xEB" "7\xD6\xC1" "11\xCE\xBB\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB";  // 请输入7至11位手机号码
constexpr std::string_view kUsage =
    "\xD3\xC3\xB7\xA8: \xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0, \xC8\xE7 0519-88888888; \xBB\xF2"
    "7\xCE\xBB\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xB6\xCE\xBC\xD3-, \xC8\xE7 1391234-";  // 用法: 区号-电话, 如 0519-88888888; 或7位手机号码段加-, 如 1391234-
constexpr std::string_view kAreaCodeWord = "\xC7\xF8\xBA\xC5 ";  // 区号
constexpr std::string_view kUnknownAreaCode =
    ": \xCA\xFD\xBE\xDD\xD6\xD0\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xC7\xF8\xBA\xC5";  // : 数据中没有这个区号
// Unlike the escaped constants, this one is plain source text, so area_code_text converts it with
// gbk before use.
constexpr std::string_view kNotAreaCode = ": 不是中国的区号";
constexpr std::string_view kPostalWord = "\xD3\xCA\xB1\xE0 ";  // 邮编
constexpr std::string_view kAreaNotInstalled =
    "\xC7\xF8\xBA\xC5\xCA\xFD\xBE\xDD\xCE\xB4\xB0\xB2\xD7\xB0";  // 区号数据未安装
constexpr std::string_view kLineBreak = "\r\n";

// A UTF-8 answer text as it goes on a GBK page.
std::string gbk(std::string_view utf8) { return utf8_to_gbk_lossy(utf8); }

// The five values of a mobile answer (GBK), in the order of the labels.
std::array<std::string, 5> mobile_values(const MobileAnswer& answer) {
  // For an invalid query the first two cells carry the query and its problem and the last three
  // stay empty, so there are still five cells.
  if (answer.outcome == MobileAnswer::Outcome::kInvalid) return {gbk(answer.query), gbk(answer.problem), "", "", ""};
  // number, area_code and postal_code go in without gbk, unlike the text fields place and
  // card_type.
  return {answer.number, gbk(answer.place), gbk(answer.card_type), answer.area_code, answer.postal_code};
}

std::string source_line(const MobileAnswer& answer) {
  // No source gives an empty string, and mobile_page then leaves out the paragraph.
  return answer.source.empty() ? std::string() : std::string(kSourceLabel) + answer.source + " " + answer.data_date;
}

}  // namespace

Response mobile_page(const MobileAnswer& answer, std::size_t query_bytes) {
  std::string body;
  // An invalid query under 7 bytes, for example the 3 bytes of "139", gets only the prompt. An
  // invalid query of 7 bytes or more still gets the five cells, showing the problem.
  if (answer.outcome == MobileAnswer::Outcome::kInvalid && query_bytes < 7) {
    body = "<p>" + std::string(kEnterNumber) + "</p>";
    return html_page(kPageTitle, body);
  }
  const auto values = mobile_values(answer);
  body = "<table border=1 cellspacing=0 cellpadding=4>\r\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    body += "<tr><td>";
    body += kLabels[i];
    body += "</td><td ";
    // The cell markup comes from the site contract, so readers of the page find exactly these five
    // values between the open and close marks; each value is escaped.
    body += site::kMobileCellOpen;
    body += html_escape(values[i]);
    body += site::kMobileCellClose;
    body += "</tr>\r\n";
  }
  body += "</table>\r\n";
  // The source line is escaped and placed in a paragraph outside the table, so it cannot match the
  // cell pattern.
  if (const std::string source = source_line(answer); !source.empty()) body += "<p>" + html_escape(source) + "</p>";
  return html_page(kPageTitle, body);
}

Response area_code_text(const AreaCodeAnswer& answer) {
  using Outcome = AreaCodeAnswer::Outcome;
  std::string text;
  switch (answer.outcome) {
    case Outcome::kUsage:
      text = kUsage;
      break;
    case Outcome::kInvalid:
      // The problem is UTF-8 and is converted; the usage text follows on its own line.
      text = gbk(answer.problem) + std::string(kLineBreak) + std::string(kUsage);
      break;
    case Outcome::kNoData:
      text = kAreaNotInstalled;
      break;
    case Outcome::kUnknown:
      text = std::string(kAreaCodeWord) + answer.area_code + std::string(kUnknownAreaCode);
      break;
    case Outcome::kNotAreaCode:
      text = std::string(kAreaCodeWord) + answer.area_code + gbk(kNotAreaCode);
      break;
    case Outcome::kFound:
      text = std::string(kAreaCodeWord) + answer.area_code + ":";
      for (const auto& place : answer.places) {
        text += kLineBreak;
        text += gbk(place_name(place.province, place.city));
        // A place without a postal code gets no parenthesis.
        if (!place.postal_code.empty()) text += " (" + std::string(kPostalWord) + place.postal_code + ")";
      }
      // With no place records, the geocode text is the single line under the header.
      if (answer.places.empty()) text += std::string(kLineBreak) + gbk(answer.geocode);
      break;
    case Outcome::kMobile:
      if (answer.mobile.outcome == MobileAnswer::Outcome::kInvalid) {
        text = gbk(answer.mobile.problem) + std::string(kLineBreak) + std::string(kUsage);
        break;
      }
      // A valid mobile answer becomes label:value lines in the same order as the HTML cells, with
      // ASCII colons and no line end after the last.
      const auto values = mobile_values(answer.mobile);
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += kLineBreak;
        text += std::string(kLabels[i]) + ":" + values[i];
      }
      break;
  }
  return text_response(text);
}

Response mobile_json(const MobileAnswer& answer) {
  // 400 for an invalid query, 503 when no data is installed; kFound and kNotInData both give 200.
  const int status = answer.outcome == MobileAnswer::Outcome::kInvalid  ? 400
                     : answer.outcome == MobileAnswer::Outcome::kNoData ? 503
                                                                        : 200;
  std::string body;
  write_mobile_json(answer, body);
  return json_body_response(std::move(body), status);
}

Response area_code_json(const AreaCodeAnswer& answer) {
  using Outcome = AreaCodeAnswer::Outcome;
  int status = 200;
  switch (answer.outcome) {
    case Outcome::kUsage:
    case Outcome::kInvalid: status = 400; break;
    case Outcome::kNoData: status = 503; break;
    case Outcome::kUnknown:
    case Outcome::kNotAreaCode: status = 404; break;
    // A mobile query keeps 200 unless its nested answer is invalid (400) or has no data (503), the
    // same statuses mobile_json gives.
    case Outcome::kMobile:
      if (answer.mobile.outcome == MobileAnswer::Outcome::kInvalid) status = 400;
      if (answer.mobile.outcome == MobileAnswer::Outcome::kNoData) status = 503;
      break;
    case Outcome::kFound: break;
  }
  std::string body;
  write_area_code_json(answer, body);
  return json_body_response(std::move(body), status);
}

}  // namespace chaxun::sites::phone
