#include "service/common/utf8_characters.h"

namespace chaxun::sites {
namespace {

// True when a character of `text` starts at byte `i`.
bool starts_character(std::string_view text, std::size_t i) { return i == 0 || !is_utf8_continuation(text[i]); }

}  // namespace

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) count += starts_character(text, i) ? 1 : 0;
  return count;
}

std::vector<std::size_t> utf8_character_starts(std::string_view text) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts_character(text, i)) at.push_back(i);
  }
  // The closing text.size() lets a caller take character i as [at[i], at[i + 1]) with no special
  // case for the last one.
  at.push_back(text.size());
  return at;
}

std::vector<std::string_view> utf8_characters(std::string_view text) {
  const std::vector<std::size_t> at = utf8_character_starts(text);
  std::vector<std::string_view> out;
  // at holds at least text.size(), so this never wraps.
  out.reserve(at.size() - 1);
  for (std::size_t i = 0; i + 1 < at.size(); ++i) out.push_back(text.substr(at[i], at[i + 1] - at[i]));
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For ("a中b", 2), the starts 0 and 1 count down 2 and 1, and at start 4 the count is 0, so the
    // result is bytes 0-3, "a中".
    if (starts_character(text, i) && count-- == 0) return text.substr(0, i);
  }
  return text;
}

}  // namespace chaxun::sites
