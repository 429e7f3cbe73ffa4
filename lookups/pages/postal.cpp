#include "lookups/pages/postal.h"

#include "encoding/encoding_tools.h"
#include "lookups/cut_between.h"
#include "lookups/site_contract.h"

namespace chaxun {

namespace {

constexpr std::string_view kBlank = " ";

Text encoded(std::string_view text) { return EncodingTools().percent_encode_all(text); }

}  // namespace

Text postal_search_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.lookup_host + Text(site::kPostalSearchRequest) + encoded(input) +
         Text(site::kPostalSearchTail);
}

// The result is cut first and only the cut gets its blanks: the same text as
// cutting the page with every "&nbsp;" already a blank. The blank and the
// entity are ASCII and hold no byte of either marker, an entity can neither
// overlap "</td>" nor take a byte of "◎", and a replaced entity is whole
// characters becoming one, so every other byte begins a character in both
// texts alike: both cuts find the same markers and hold the same entities.
BoxWrites postal_search_writes(std::string_view page) {
  const std::string_view cut = cut_between_view(page, site::kPostalMark, site::kPostalCellEnd);
  return writes_of(BoxWrite::set(Box::Display, trim_both(replace_all(cut, site::kNbsp, kBlank))));
}

bool is_one_postal_word(std::string_view input) { return find_text(trim_both(input), kBlank) == kNotFound; }

std::optional<PostalForm> postal_form(const Sites& sites, std::string_view input) {
  const TextArray words = split_text(input, kBlank);
  Text body;
  if (words.count() == 2) {
    body = Text(site::kPostalRegionPrefix) + encoded(words.item(1)) + Text(site::kPostalCountyPrefix) +
           encoded(words.item(2));
  } else if (words.count() == 3) {
    body = Text(site::kPostalRegionPrefix) + encoded(words.item(1)) + Text(site::kPostalCityPart) +
           Text(site::kPostalCountyPrefix) + encoded(words.item(2)) + Text(site::kPostalAddressPrefix) +
           encoded(words.item(3));
  } else {
    return std::nullopt;
  }
  return PostalForm{"http://" + sites.lookup_postal_host + Text(site::kPostalFormPath), std::move(body)};
}

BoxWrites postal_rows_writes(std::string_view answer) {
  Text list = replace_all(cut_between_view(answer, site::kPostalMark, site::kPostalListEnd), site::kPostalRowCell, "");
  list = replace_all_in_place(std::move(list), site::kNbsp, kBlank);
  list = replace_all_in_place(std::move(list), site::kPostalCityNoise, "");
  const std::vector<std::string_view> rows = split_text_views(list, site::kPostalRowSeparator);
  if (rows.empty()) return {};
  // Every line is a piece of the list, so the list's size is room enough.
  Text lines;
  lines.reserve(list.size());
  std::vector<std::size_t> ends;
  ends.reserve(rows.size());
  for (const std::string_view row : rows) {
    lines += cut_between_view(row, site::kPostalMark, site::kPostalCellEnd);
    ends.push_back(lines.size());
  }
  return writes_of(BoxWrite::append_lines(Box::Display, std::move(lines), std::move(ends), "\r\n"));
}

}  // namespace chaxun
