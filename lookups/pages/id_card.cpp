/*
 * Builds the ID card request URL and turns the page's result block into display writes. The block
 * is cut out, stripped of "&nbsp;" and cell separators, and then searched for four fields. Each
 * field is cut with its label and end marker kept, shortened by field, and relabelled; all four go
 * out as one append.
 */
#include "lookups/pages/id_card.h"

#include "lookups/cut_between.h"
#include "lookups/site_contract.h"

namespace chaxun {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The field from its label to its end marker, both kept, less the end
// marker's 5 bytes (an end marker that is missing leaves fewer than 5).
Text field(std::string_view block, std::string_view start_marker, std::string_view end_marker) {
  const std::string_view cut = cut_between_view(block, start_marker, end_marker, 1);
  // Subtracting the end marker's length relies on the cut having kept it (include_markers 1): a
  // 12-byte cut ending in the 5-byte "</td>" keeps its first 7 bytes.
  return text_left(cut, text_length(cut) - text_length(end_marker));
}

}  // namespace

Text id_card_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.lookup_id_host + Text(site::kIdCardRequest) + Text(input) + Text(site::kIdCardTail);
}

BoxWrites id_card_writes(std::string_view page) {
  Text block = replace_all(cut_between_view(page, site::kIdBlockStart, site::kIdBlockEnd), site::kNbsp, "");
  block = replace_all_in_place(std::move(block), site::kIdCellSeparator2, "", 1, -1, /*case_sensitive=*/false);
  block = replace_all_in_place(std::move(block), site::kIdCellSeparator3, "", 1, -1, /*case_sensitive=*/false);

  BoxWrites writes;
  if (block.empty()) writes.push_back(BoxWrite::set(Box::Display, Text(kIdBadInputMessage)));
  const Text sex = replace_all(field(block, site::kIdSexLabel, site::kIdCellEnd), site::kIdSexLabel, kIdSexLine);
  const Text birth =
      replace_all(field(block, site::kIdBirthLabel, site::kIdCellEnd), site::kIdBirthLabel, kIdBirthLine);
  const Text issue =
      replace_all(field(block, site::kIdIssueMarker, site::kIdLineEnd), site::kIdIssueLabel, kIdIssueLine);
  const Text present = field(block, site::kIdPresentLabel, site::kIdLineEnd);
  // One record means one append_text call, so the view inserts all seven texts in turn with the
  // caret left after the last.
  writes.push_back(BoxWrite::append(
      Box::Display, {sex, Text(kLineBreak), birth, Text(kLineBreak), issue, Text(kLineBreak), present}));
  return writes;
}

}  // namespace chaxun
