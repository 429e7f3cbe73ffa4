/*
 * Renders a PostalAnswer as the two GBK pages: the search page's single line and the list page's
 * numbered rows. Both build their text in UTF-8 and convert it to GBK and escape it only as it
 * goes in after the site's marker.
 */
#include "service/postal/postal_page.h"

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "service/common/page_words.h"
#include "service/common/responses.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kTitle = "\xD3\xCA\xB1\xE0\xB2\xE9\xD1\xAF";  // 邮编查询
// Places named on the one-line search page before "等N处".
constexpr std::size_t kLineLimit = 12;
// Rows on the list page.
constexpr std::size_t kRowLimit = 60;

}  // namespace

std::string postal_search_body(const PostalAnswer& a) {
  std::string line;
  if (a.shape == PostalAnswer::Shape::kFound) {
    std::vector<std::string> parts;
    // A code search names the code once up front, while a name search appends each place's code.
    // With 15 matches, 12 are named and the line ends "等15处".
    for (std::size_t i = 0; i < a.matches.size() && i < kLineLimit; ++i) {
      const auto& m = a.matches[i];
      parts.push_back(postal_place_name(*m.place) + m.note + (a.by_code ? "" : "：" + m.place->code));
    }
    line = (a.by_code ? "邮编" + a.code + "：" : "") + join(parts, "；");
    if (a.matches.size() > kLineLimit) line += "等" + std::to_string(a.matches.size()) + "处";
  } else {
    // postal_rows gives one line saying why for any shape other than kFound, and the search page
    // shows it.
    line = postal_rows(a).front();
  }
  std::string body = "<table class=\"post\">\r\n<tr><td class=\"title\">";
  body += kTitle;
  body += "</td></tr>\r\n<tr><td class=\"tdc2\">";
  body += site::kPostalMark;
  body += html_escape(utf8_to_gbk_lossy(line));
  body += "</td></tr>\r\n</table>";
  return body;
}

std::string postal_list_body(const PostalAnswer& a) {
  const auto rows = postal_rows(a);
  std::string body = "<table class=\"post\">\r\n<tr><td class=\"title\">";
  body += kTitle;
  body += "</td></tr>\r\n<tr>";
  // Rows past 60 are not shown. Each shown row is numbered from 1 in its "-- n -->" marker.
  for (std::size_t i = 0; i < rows.size() && i < kRowLimit; ++i) {
    if (i > 0) body += site::kPostalRowSeparator;
    body += site::kPostalRowCell;
    body += "-- " + std::to_string(i + 1) + " -->";
    body += site::kPostalMark;
    body += html_escape(utf8_to_gbk_lossy(rows[i]));
    body += "</td>";
  }
  body += "</tr>\r\n</table>\r\n<p class=\"pager\">";
  body += site::kPostalListEnd;
  body += "</p>";
  return body;
}

}  // namespace chaxun::sites
