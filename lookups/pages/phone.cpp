#include "lookups/pages/phone.h"

#include <vector>

#include "lookups/no_destructor.h"
#include "lookups/site_contract.h"
#include "text/pattern.h"

namespace chaxun {

namespace {

constexpr std::string_view kFullWidthColon = "\xA3\xBA";  // ：
constexpr std::string_view kLineBreak = "\r\n";

const Pattern& mobile_cell_pattern() {
  static NoDestructor<Pattern> pattern([] {
    Pattern p;
    p.compile(site::kMobileCellPattern);
    return p;
  }());
  return pattern.get();
}

}  // namespace

Text area_code_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.area_code_host + Text(site::kAreaCodeRequest) + trim_both(input);
}

BoxWrites area_code_writes(std::string_view page) {
  return {BoxWrite::set(Box::Display, replace_all(page, ":", kFullWidthColon)),
          BoxWrite::selection_start(Box::Display, 0)};
}

Text mobile_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.lookup_host + Text(site::kMobileRequest) + Text(input);
}

BoxWrites mobile_writes(std::string_view page) {
  const Text cleaned = replace_all(page, site::kNbsp, " ");
  std::vector<Text> values;
  for (const PatternMatch& match : mobile_cell_pattern().search_all(cleaned)) {
    values.push_back(group_text(match, cleaned, 1));
  }
  if (static_cast<int>(values.size()) != site::kMobileCellCount) return {};
  return {BoxWrite::append(Box::Display, {Text(kMobileNumberLabel), values[0], Text(kLineBreak),
                                          Text(kMobilePlaceLabel), values[1], Text(kLineBreak),
                                          Text(kMobileCardLabel), values[2], Text(kLineBreak),
                                          Text(kMobileAreaLabel), values[3], Text(kLineBreak),
                                          Text(kMobilePostalLabel), text_left(values[4], site::kPostalCodeLength)})};
}

}  // namespace chaxun
