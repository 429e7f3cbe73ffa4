/*
 * Turns the program's GBK literals into UTF-8 with the lossy decoder, and joins texts with a
 * separator between each two.
 */
#include "service/common/page_words.h"

#include "encoding/lossy_text.h"

namespace chaxun::sites {

std::string u8(std::string_view gbk) { return gbk_to_utf8_lossy(gbk); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace chaxun::sites
