/*
 * Builds the own-address and IP request URLs, cleans the input box text in two optional steps, and
 * turns the lookup page into a single display set. Each cleaning step returns nullopt to mean the
 * box stays as it is.
 */
#include "lookups/pages/ip.h"

#include "lookups/cut_between.h"
#include "lookups/site_contract.h"

namespace chaxun {

namespace {

constexpr std::string_view kScheme = "http://";

}  // namespace

Text own_address_url(const Sites& sites) { return sites.address_echo_url; }

BoxWrites own_address_writes(std::string_view page) { return writes_of(BoxWrite::set(Box::Input, Text(page))); }

std::optional<Text> input_without_scheme(std::string_view input) {
  if (find_text(input, kScheme) == kNotFound) return std::nullopt;
  return replace_all(input, kScheme, "");
}

std::optional<Text> input_before_last_slash(std::string_view input) {
  const int slash = find_text_reverse(input, "/");
  if (slash == kNotFound) return std::nullopt;
  // The slash position is 1-based, so slash - 1 counts the bytes before it: "h/a" has its slash at
  // 2, leaving "h".
  return text_left(input, slash - 1);
}

Text ip_url(const Sites& sites, std::string_view input) {
  return "http://" + sites.lookup_host + Text(site::kIpRequest) + trim_both(input) + Text(site::kIpTail);
}

BoxWrites ip_writes(std::string_view page) {
  // Cut from the ">>" found, which is the page's first: the same cut as from
  // the page's start, without searching the page twice.
  const int start = find_text(page, site::kIpAnswerStart);
  const Text answer =
      start != kNotFound ? trim_both(cut_between_view(page.substr(start - 1), site::kIpAnswerStart, site::kIpAnswerEnd))
                         : Text();
  const std::string_view location = cut_between_view(page, site::kIpLocationStart, site::kIpLocationEnd);
  // An answer line of blanks only also lands here once trimmed, so the location is shown without a
  // line break before it.
  if (answer.empty()) return writes_of(BoxWrite::set(Box::Display, Text(location)));
  Text shown;
  shown.reserve(answer.size() + 2 + location.size());
  shown.append(answer).append("\r\n").append(location);
  return writes_of(BoxWrite::set(Box::Display, std::move(shown)));
}

}  // namespace chaxun
