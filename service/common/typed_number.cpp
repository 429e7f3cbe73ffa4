#include "service/common/typed_number.h"

#include "encoding/lossy_text.h"
#include "text/ascii.h"

namespace chaxun::sites {

std::string fold_full_width(std::string_view query) {
  std::string out;
  out.reserve(query.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(query[i]); };
  if (is_utf8(query)) {
    for (std::size_t i = 0; i < query.size(); ++i) {
      // U+FF01-U+FF3F: EF BC 81-BF; U+FF40-U+FF5E: EF BD 80-9E; U+3000: E3 80 80.
      if (byte(i) == 0xEF && i + 2 < query.size() && byte(i + 1) == 0xBC && byte(i + 2) >= 0x81) {
        out += static_cast<char>(byte(i + 2) - 0x81 + 0x21);
        i += 2;
      } else if (byte(i) == 0xEF && i + 2 < query.size() && byte(i + 1) == 0xBD && byte(i + 2) <= 0x9E) {
        out += static_cast<char>(byte(i + 2) - 0x80 + 0x60);
        i += 2;
      } else if (byte(i) == 0xE3 && i + 2 < query.size() && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) {
        out += ' ';
        i += 2;
      } else {
        out += query[i];
      }
    }
    return out;
  }
  for (std::size_t i = 0; i < query.size(); ++i) {
    const unsigned char lead = byte(i);
    if (lead < 0x81 || i + 1 == query.size()) {
      out += query[i];
      continue;
    }
    // A two-byte GBK character: look at both bytes, copy both unless folded.
    const unsigned char trail = byte(i + 1);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFD && trail != 0xA4)
      out += static_cast<char>(trail - 0x80);
    else if (lead == 0xA1 && trail == 0xA1)
      out += ' ';
    else
      out.append(query.substr(i, 2));
    ++i;
  }
  return out;
}

std::string number_as_typed(std::string_view query) {
  // Plain digits, as most queries come, have nothing to fold or drop.
  if (all_ascii_digits(query)) return std::string(query);
  std::string folded = fold_full_width(query);
  std::erase_if(folded, is_number_separator);
  return folded;
}

}  // namespace chaxun::sites
