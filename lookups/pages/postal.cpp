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

BoxWrites postal_search_writes(std::string_view page) {
  const Text cleaned = replace_all(page, site::kNbsp, kBlank);
  return {BoxWrite::set(Box::Display, trim_both(cut_between(cleaned, site::kPostalMark, site::kPostalCellEnd)))};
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
  Text list = cut_between(answer, site::kPostalMark, site::kPostalListEnd);
  list = replace_all(list, site::kPostalRowCell, "");
  list = replace_all(list, site::kNbsp, kBlank);
  list = replace_all(list, site::kPostalCityNoise, "");
  BoxWrites writes;
  const TextArray rows = split_text(list, site::kPostalRowSeparator);
  for (const Text& row : rows.items()) {
    writes.push_back(
        BoxWrite::append(Box::Display, {cut_between(row, site::kPostalMark, site::kPostalCellEnd), "\r\n"}));
  }
  return writes;
}

}  // namespace chaxun
