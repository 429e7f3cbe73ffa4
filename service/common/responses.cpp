/*
 * Builds the Response values the kinds return: GBK pages and texts, UTF-8 JSON and ASCII error
 * bodies, each with its content type set here.
 */
#include "service/common/responses.h"

namespace chaxun::sites {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // GBK trail bytes are 0x40 and up, so none of the four escaped ASCII bytes can be half of a
  // two-byte character.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

Response html_page(std::string_view title, std::string_view body) {
  std::string page;
  // The 160 extra bytes leave room for the fixed markup around title and body.
  page.reserve(title.size() + body.size() + 160);
  page += "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
          "<title>";
  page += title;
  page += "</title></head>\r\n<body>\r\n";
  page += body;
  page += "\r\n</body></html>\r\n";
  return Response{200, std::string(kPageContentType), std::move(page)};
}

Response text_response(std::string_view text) { return Response{200, std::string(kTextContentType), std::string(text)}; }

Response json_response(const nlohmann::json& value, int status) {
  return Response{status, std::string(kJsonContentType),
                  value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"};
}

Response json_body_response(std::string json, int status) {
  json += '\n';
  return Response{status, std::string(kJsonContentType), std::move(json)};
}

Response error_response(int status, std::string_view reason) {
  return Response{status, "text/plain; charset=us-ascii", std::string(reason) + "\n"};
}

}  // namespace chaxun::sites
