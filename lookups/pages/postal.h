// Postal code lookups: the requests to the search page and the search form
// and what their answers put into the display box. Pure; thread-safe.
//
// E(t) below is every byte of t as "%" and two upper-case hex digits
// (EncodingTools::percent_encode_all), ASCII bytes included.
#pragma once

#include <optional>
#include <string_view>

#include "lookups/box_write.h"
#include "lookups/sites.h"
#include "text/text.h"

namespace chaxun {

// "http://" + lookup host + "/post/search.asp?area=" + E(input, untrimmed) +
// "&action=area2zip".
Text postal_search_url(const Sites& sites, std::string_view input);

// The search page's result: every "&nbsp;" as a blank, then what lies between
// the first "◎" and the next "</td>", trimmed, as the display box's content
// (one set). A page without "◎" gives its beginning up to its first "</td>"
// (see cut_between), or the empty text.
BoxWrites postal_search_writes(std::string_view page);

// True when the input, trimmed, holds no ASCII blank: a one-word place name,
// looked up on the search page like a postal code.
bool is_one_postal_word(std::string_view input);

// A POST of the search form.
struct PostalForm {
  Text url;
  Text body;
  bool operator==(const PostalForm&) const = default;
};

// The search form for the input split at every ASCII blank (untrimmed: two
// blanks in a row give an empty word, one blank at the end none, two at the
// end one empty last word):
//   two words:   "region=" E(1) "&county=" E(2)
//   three words: "region=" E(1) "&city=%CF%BD%CF%D8&county=" E(2) "&address=" E(3)
// posted to "http://" + postal host + "/post/Search.aspx". nullopt for any
// other number of words: nothing is asked and nothing shown.
std::optional<PostalForm> postal_form(const Sites& sites, std::string_view input);

// The form answer's list: between the first "◎" and the next "下一页", with the
// row cell opening "<td class="tdc2" align="left" style="white-space:nowrap;"><!"
// and " 辖县" deleted and "&nbsp;" turned into a blank (all exact case), split
// into rows at "</tr><tr>". One append per row, all in one kAppendLines
// record: the row's text from its "◎" (the first row, whose "◎" went with
// the list's cut, from its start) to its first "</td>", untrimmed, then CR LF;
// a row without "</td>" appends the line break alone. An answer without
// "下一页" after its first "◎" (or an empty list) gives no record at all.
BoxWrites postal_rows_writes(std::string_view answer);

}  // namespace chaxun
