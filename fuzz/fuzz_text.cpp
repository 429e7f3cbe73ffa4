// Text operations with arbitrary texts, positions and counts, checked against
// the character-walk references and the rules that hold for every result.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>

#include "fuzz/fuzz_check.h"
#include "tests/support/text_reference.h"
#include "text/text.h"

using namespace chaxun;
using chaxun::fuzz::is_text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int start = in.ConsumeIntegral<int>();
  // Up to past one batch of occurrences (64) that replace_all and split take.
  const int count = in.ConsumeIntegralInRange<int>(-2, 80);
  const int n = in.ConsumeIntegral<int>();
  const bool flag = in.ConsumeBool();
  const std::string sub_bytes = in.ConsumeRandomLengthString(16);
  const std::string t_bytes = in.ConsumeRemainingBytesAsString();
  const std::string_view t = fuzz::as_text(t_bytes);
  const std::string_view sub = fuzz::as_text(sub_bytes);

  // Searches and the operations built on them agree with the references.
  FUZZ_CHECK(find_text(t, sub, start, flag) == ref::find(t, sub, start, flag));
  FUZZ_CHECK(find_text_reverse(t, sub, start, flag) == ref::find_reverse(t, sub, start, flag));
  FUZZ_CHECK(find_text_reverse(t, sub, std::nullopt, flag) == ref::find_reverse(t, sub, std::nullopt, flag));
  FUZZ_CHECK(replace_all(t, sub, "<>", start, count, flag) == ref::replace(t, sub, "<>", start, count, flag));
  FUZZ_CHECK(replace_all_in_place(Text(t), sub, "", start, count, flag) == ref::replace(t, sub, "", start, count, flag));
  FUZZ_CHECK(split_text(t, sub, count).items() == ref::split(t, sub, count));
  FUZZ_CHECK(trim_both(t) == ref::trim(t));

  // Cutting by position stays inside the text and never adds a byte.
  const Text left = text_left(t, n);
  const Text right = text_right(t, n);
  const Text mid = text_mid(t, start, n);
  FUZZ_CHECK(left.size() <= t.size() && t.substr(0, left.size()) == left);
  FUZZ_CHECK(right.size() <= t.size() && t.substr(t.size() - right.size()) == right);
  FUZZ_CHECK(mid.size() <= t.size() && t.find(mid) != std::string_view::npos);
  FUZZ_CHECK(text_length(t) == static_cast<int>(t.size()));

  // Every Text result is a Text.
  const Text replaced = replace_range(t, start, n, sub);
  const Text lower = to_lower(t);
  const Text upper = to_upper(t);
  FUZZ_CHECK(is_text(replaced) && is_text(lower) && is_text(upper) && is_text(remove_spaces(t)));
  FUZZ_CHECK(lower.size() == t.size() && upper.size() == t.size());
  FUZZ_CHECK(compare_text(lower, upper, false) == 0);
  FUZZ_CHECK(is_text(char_of(start)) && is_text(number_text(n)) && is_text(hex_text(n)));
  FUZZ_CHECK(is_text(bytes_to_text(std::string_view(t_bytes))));
  (void)to_int32(to_number(t));
  (void)char_code(t, start);
  (void)shift_left(n, start);
  (void)shift_right(n, start);
  (void)remainder(static_cast<double>(n), static_cast<double>(start));
  return 0;
}
