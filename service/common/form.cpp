/*
 * Decodes percent-encoded form text and finds a field in it by name. form_value splits the text on
 * '&', decodes each field's name before comparing it and decodes only the value of the first
 * match.
 */
#include "service/common/form.h"

namespace chaxun::sites {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> form_value(std::string_view fields, std::string_view name) {
  std::size_t start = 0;
  // Using <= still visits an empty field after a final '&'; with "a=1&", start runs through 0, 4
  // and then 5, which ends the loop.
  while (start <= fields.size()) {
    std::size_t end = fields.find('&', start);
    if (end == std::string_view::npos) end = fields.size();
    const std::string_view field = fields.substr(start, end - start);
    const std::size_t equals = field.find('=');
    const std::string_view field_name = field.substr(0, equals);
    if (!field.empty() && percent_decode(field_name) == name) {
      // A field with no '=' gives an empty string, which differs from nullopt, which means no
      // field of that name.
      return equals == std::string_view::npos ? std::string() : percent_decode(field.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace chaxun::sites
