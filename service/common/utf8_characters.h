// Walking UTF-8 texts character by character: the service keeps the texts of
// its data and queries as UTF-8 and counts, cuts and splits them by
// characters, not bytes ("１２中" is three characters). One rule throughout: a
// character starts at the text's first byte and at every byte that is not a
// continuation byte (80-BF); continuation bytes belong to the character
// before them. Well-formed UTF-8 (is_utf8) splits into its code points;
// anything else is still split without reading past the end, a stray
// continuation byte joining the character before it. Pure; never throws.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// True for the bytes 80-BF, which continue a UTF-8 character.
constexpr bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The number of characters of `text`. "" -> 0; "a中" -> 2; "\x80\x80" -> 1.
std::size_t utf8_length(std::string_view text);

// The byte offset where each character of `text` starts, in order, followed by
// text.size(): character i is text[at[i], at[i + 1]). "" -> {0};
// "a中" -> {0, 1, 4}.
std::vector<std::size_t> utf8_character_starts(std::string_view text);

// The characters of `text`, each as a view of its bytes into `text`.
// "" -> {}; "a中" -> {"a", "中"}.
std::vector<std::string_view> utf8_characters(std::string_view text);

// The first `count` characters of `text` (a view into it); the whole text when
// it has no more. ("a中b", 2) -> "a中"; ("a中", 0) -> "".
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace chaxun::sites
