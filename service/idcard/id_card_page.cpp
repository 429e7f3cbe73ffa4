/*
 * Builds the GBK HTML body of the ID card result page from an IdCardAnswer. It writes a heading
 * row that shows the number, then a link row holding the contract's block start marker, then the
 * four fields, then the block end marker. Each answer value comes in as UTF-8 and is converted to
 * GBK lossily and HTML-escaped before it is inserted; labels, markers and the path come from the
 * site contract and go in as they stand.
 */
#include "service/idcard/id_card_page.h"

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "service/common/responses.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kNumberWord = "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB";  // 身份证号码
constexpr std::string_view kResultOf = "\xB5\xC4\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";    // 的查询结果

}  // namespace

std::string id_card_page_body(const IdCardAnswer& a) {
  namespace s = chaxun::site;
  // Label and end are inserted unescaped, so they must already be page markup; only the value is
  // converted and escaped.
  const auto field = [](std::string_view label, const std::string& value_utf8, std::string_view end) {
    return std::string(label) + html_escape(utf8_to_gbk_lossy(value_utf8)) + std::string(end);
  };
  std::string body;
  body += "<table class=\"result\" cellspacing=\"1\">\r\n<tr><td class=\"tdc1\">";
  // printable_number keeps only ASCII letters, digits and '?', at most 40 characters, so the
  // heading needs no escaping.
  body += std::string(kNumberWord) + " " + printable_number(a.id.number) + " " + std::string(kResultOf);
  body += "</td></tr>\r\n<tr><td class=\"tdc1\"><a href=\"";
  body += s::kIdCardPath;
  body += "\">";
  body += s::kIdBlockStart;
  body += "</a></td></tr>\r\n<tr><td class=\"tdc3\">";
  body += field(s::kIdSexLabel, a.sex, s::kIdCellEnd);
  body += "</tr>\r\n<tr><td class=\"tdc3\">";
  body += field(s::kIdBirthLabel, a.birth, s::kIdCellEnd);
  body += "</tr>\r\n<tr><td class=\"tdc3\">";
  // Issue and present are both closed by the line-end constant, not the cell-end one, so they
  // share one cell, which the literal after them closes.
  body += field(s::kIdIssueLabel, a.issue, s::kIdLineEnd);
  body += field(s::kIdPresentLabel, a.present, s::kIdLineEnd);
  body += "</td></tr>\r\n<tr><td class=\"tdc1\">";
  body += s::kIdBlockEnd;
  body += "</tr>\r\n</table>";
  return body;
}

}  // namespace chaxun::sites
