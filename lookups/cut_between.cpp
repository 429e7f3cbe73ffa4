#include "lookups/cut_between.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace chaxun {

std::string_view cut_between_view(std::string_view source, std::string_view start_marker, std::string_view end_marker,
                                  int include_markers) {
  const bool keep = include_markers == 1;
  const std::int64_t length = text_length(source);

  // Where the cut begins. A missing start marker (p == -1) is not special:
  // the arithmetic below then gives the results callers rely on. Sums are
  // taken in 64 bits so that no marker length can overflow them.
  const int p = find_text(source, start_marker, 1, false);
  const std::int64_t s = keep ? p : std::int64_t{p} + text_length(start_marker);
  // rest = text_mid(source, s, length): the bytes from position s on.
  const std::string_view rest =
      (s < 1 || s > length) ? std::string_view() : source.substr(static_cast<std::size_t>(s - 1));

  // How many bytes of `rest` to keep: text_mid(rest, 1, n).
  const int q = find_text(rest, end_marker, 1, false);
  const std::int64_t n = keep ? std::int64_t{q} - 1 + text_length(end_marker) : std::int64_t{q} - 1;
  return n <= 0 ? std::string_view() : rest.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(n, INT_MAX)));
}

Text cut_between(std::string_view source, std::string_view start_marker, std::string_view end_marker,
                 int include_markers) {
  return Text(cut_between_view(source, start_marker, end_marker, include_markers));
}

}  // namespace chaxun
