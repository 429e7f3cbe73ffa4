// Every lookup's page processing over one arbitrary page: each write is of a
// shape its step allows and holds only Texts; the mobile cells agree with the
// plain Pattern search they replace; the area-code display keeps no ASCII ':'
// as a character of its own. The input-box steps and request builders run
// over the same bytes as an input.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lookups/box_write.h"
#include "lookups/pages/id_card.h"
#include "lookups/pages/ip.h"
#include "lookups/pages/phone.h"
#include "lookups/pages/postal.h"
#include "lookups/site_contract.h"
#include "lookups/sites.h"
#include "text/text.h"
#include "tests/lookups/mobile_reference.h"

using namespace chaxun;
using fuzz::is_text;

namespace {

bool all_texts(const BoxWrites& writes) {
  for (const BoxWrite& w : writes) {
    for (const Text& t : w.texts) {
      if (!is_text(t)) return false;
    }
  }
  return true;
}

bool is_set(const BoxWrite& w, Box box) { return w.kind == BoxWrite::Kind::kSet && w.box == box && w.texts.size() == 1; }

bool is_append(const BoxWrite& w, std::size_t texts) {
  return w.kind == BoxWrite::Kind::kAppend && w.box == Box::Display && w.texts.size() == texts;
}

// True when some character of `t` (walking as the text operations do: a byte
// >= 0x80 takes the next byte with it) is the one byte `c`.
bool has_character(std::string_view t, char c) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (static_cast<unsigned char>(t[i]) >= 0x80) {
      ++i;
    } else if (t[i] == c) {
      return true;
    }
  }
  return false;
}

void check_mobile(std::string_view page) {
  const BoxWrites writes = mobile_writes(page);
  FUZZ_CHECK(all_texts(writes));
  const std::vector<Text> cells = ref::mobile_cells(page);
  if (cells.size() != static_cast<std::size_t>(site::kMobileCellCount)) {
    FUZZ_CHECK(writes.empty());
    return;
  }
  // Five labelled lines: label, value, CR LF, ... label, value.
  FUZZ_CHECK(writes.size() == 1 && is_append(writes[0], 14));
  const std::vector<Text>& t = writes[0].texts;
  FUZZ_CHECK(t[1] == cells[0] && t[4] == cells[1] && t[7] == cells[2] && t[10] == cells[3]);
  FUZZ_CHECK(t[13] == text_left(cells[4], site::kPostalCodeLength));
  FUZZ_CHECK(t[2] == "\r\n" && t[5] == "\r\n" && t[8] == "\r\n" && t[11] == "\r\n");
}

void check_area_code(std::string_view page) {
  const BoxWrites writes = area_code_writes(page);
  FUZZ_CHECK(all_texts(writes));
  FUZZ_CHECK(writes.size() == 2 && is_set(writes[0], Box::Display));
  FUZZ_CHECK(writes[1].kind == BoxWrite::Kind::kSelectionStart && writes[1].position == 0);
  FUZZ_CHECK(!has_character(writes[0].texts[0], ':'));
}

void check_id_card(std::string_view page) {
  const BoxWrites writes = id_card_writes(page);
  FUZZ_CHECK(all_texts(writes));
  // The message (only without a result block), then always one list of four
  // lines joined by three line breaks.
  FUZZ_CHECK(writes.size() == 1 || writes.size() == 2);
  if (writes.size() == 2) FUZZ_CHECK(is_set(writes[0], Box::Display) && writes[0].texts[0] == kIdBadInputMessage);
  const BoxWrite& list = writes.back();
  FUZZ_CHECK(is_append(list, 7));
  FUZZ_CHECK(list.texts[1] == "\r\n" && list.texts[3] == "\r\n" && list.texts[5] == "\r\n");
  // Without a block the four lines are empty.
  if (writes.size() == 2) {
    FUZZ_CHECK(list.texts[0].empty() && list.texts[2].empty() && list.texts[4].empty() && list.texts[6].empty());
  }
}

void check_ip(std::string_view page) {
  const BoxWrites writes = ip_writes(page);
  FUZZ_CHECK(all_texts(writes));
  FUZZ_CHECK(writes.size() == 1 && is_set(writes[0], Box::Display));
  const BoxWrites own = own_address_writes(page);
  FUZZ_CHECK(own.size() == 1 && is_set(own[0], Box::Input) && own[0].texts[0] == page);
}

void check_postal(std::string_view page) {
  const BoxWrites search = postal_search_writes(page);
  FUZZ_CHECK(all_texts(search));
  FUZZ_CHECK(search.size() == 1 && is_set(search[0], Box::Display));
  FUZZ_CHECK(trim_both(search[0].texts[0]) == search[0].texts[0]);

  const BoxWrites rows = one_call_each(postal_rows_writes(page));
  FUZZ_CHECK(all_texts(rows));
  for (const BoxWrite& row : rows) FUZZ_CHECK(is_append(row, 2) && row.texts[1] == "\r\n");
  // No list end: nothing at all. (A page without a mark is cut from its
  // start, as cut_between does for a missing two-byte start marker.)
  if (page.find(site::kPostalListEnd) == std::string_view::npos) FUZZ_CHECK(rows.empty());
}

// The input steps over the page's first line as an input.
void check_input(std::string_view input) {
  const Sites sites = Sites::all_at("127.0.0.1:8936");
  for (const Text& url : {area_code_url(sites, input), mobile_url(sites, input), id_card_url(sites, input),
                          ip_url(sites, input), postal_search_url(sites, input)}) {
    FUZZ_CHECK(is_text(url) && url.rfind("http://127.0.0.1:8936", 0) == 0);
  }
  if (const auto without = input_without_scheme(input)) {
    FUZZ_CHECK(is_text(*without) && without->size() < input.size());
  }
  if (const auto before = input_before_last_slash(input)) {
    // A prefix of the input that a "/" follows, and no "/" after that one.
    FUZZ_CHECK(before->size() < input.size() && input.substr(0, before->size()) == *before);
    FUZZ_CHECK(input[before->size()] == '/' && !has_character(input.substr(before->size() + 1), '/'));
  }
  (void)is_one_postal_word(input);
  if (const auto form = postal_form(sites, input)) {
    // Every byte of the words is percent-encoded: the body is plain ASCII.
    for (const char c : form->body) FUZZ_CHECK(c > ' ' && c < 0x7F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view page = fuzz::as_text(bytes);
  check_mobile(page);
  check_area_code(page);
  check_id_card(page);
  check_ip(page);
  check_postal(page);
  check_input(page.substr(0, page.find('\n')));
  return 0;
}
