#include "lookups/pages/phone.h"

#include <vector>

#include "lookups/site_contract.h"

namespace chaxun {

namespace {

constexpr std::string_view kFullWidthColon = "\xA3\xBA";  // ：
constexpr std::string_view kLineBreak = "\r\n";

// The values of the cells the pattern "class=tdc2>(.*?)</TD>" matches in
// the page with every "&nbsp;" turned into a blank, found without a regular
// expression. The pattern is an opening literal, a lazy group whose "." takes
// any byte, and a closing literal, matched byte by byte (at any offset, also
// inside a two-byte character); so its matches are: the first opening from
// where the last match ended, the first closing after it, until either is
// missing. Neither literal holds a blank or can overlap an "&nbsp;", so the
// raw page has the same matches, and only the values need the blanks: each
// begins after a '>', where a character always begins, as in the page.
std::vector<Text> mobile_cells(std::string_view page) {
  std::vector<Text> values;
  int from = 1;
  for (;;) {
    const int open = find_bytes(page, site::kMobileCellOpen, from);
    if (open == kNotFound) break;
    const int value = open + static_cast<int>(site::kMobileCellOpen.size());
    const int close = find_bytes(page, site::kMobileCellClose, value);
    if (close == kNotFound) break;
    values.push_back(replace_all(
        page.substr(static_cast<std::size_t>(value) - 1, static_cast<std::size_t>(close - value)), site::kNbsp, " "));
    from = close + static_cast<int>(site::kMobileCellClose.size());
  }
  return values;
}

}  // namespace

Text area_code_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.area_code_host + Text(site::kAreaCodeRequest) + trim_both(input);
}

BoxWrites area_code_writes(std::string_view page) {
  return writes_of(BoxWrite::set(Box::Display, replace_all(page, ":", kFullWidthColon)),
                   BoxWrite::selection_start(Box::Display, 0));
}

Text mobile_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.lookup_host + Text(site::kMobileRequest) + Text(input);
}

BoxWrites mobile_writes(std::string_view page) {
  const std::vector<Text> values = mobile_cells(page);
  if (static_cast<int>(values.size()) != site::kMobileCellCount) return {};
  return writes_of(BoxWrite::append(Box::Display, {Text(kMobileNumberLabel), values[0], Text(kLineBreak),
                                                   Text(kMobilePlaceLabel), values[1], Text(kLineBreak),
                                                   Text(kMobileCardLabel), values[2], Text(kLineBreak),
                                                   Text(kMobileAreaLabel), values[3], Text(kLineBreak),
                                                   Text(kMobilePostalLabel),
                                                   text_left(values[4], site::kPostalCodeLength)}));
}

}  // namespace chaxun
