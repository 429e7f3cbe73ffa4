// IP address and domain lookups, and the caller's own address: the requests,
// the cleaning of the input box and what the pages put into the boxes. Pure;
// thread-safe.
#pragma once

#include <optional>
#include <string_view>

#include "lookups/box_write.h"
#include "lookups/sites.h"
#include "text/text.h"

namespace chaxun {

// The address-echo URL as configured.
Text own_address_url(const Sites& sites);

// The answer as it came, untrimmed, as the input box's content.
BoxWrites own_address_writes(std::string_view page);

// The input with every "http://" (exact case) removed; nullopt when it holds
// none, meaning the input box is left alone.
std::optional<Text> input_without_scheme(std::string_view input);

// The input up to (not including) its last "/": "h/a/b.html" gives "h/a",
// "h/" gives "h", "/x" the empty text; nullopt when it holds no "/", meaning
// the input box is left alone.
std::optional<Text> input_before_last_slash(std::string_view input);

// "http://" + lookup host + "/ips.asp?ip=" + the input without blanks at its
// ends + "&action=2". Nothing is encoded.
Text ip_url(const Sites& sites, std::string_view input);

// The display box's new content (one set):
//   answer line: when the page holds ">>", what lies between the first ">>"
//     and the next "</font>"; otherwise empty;
//   location: what lies between the first "本站主数据：" and the next "</li>",
//     untrimmed (see cut_between for a missing marker);
//   content: answer line trimmed + CR LF + location, or the location alone
//     when the trimmed answer line is empty.
BoxWrites ip_writes(std::string_view page);

}  // namespace chaxun
