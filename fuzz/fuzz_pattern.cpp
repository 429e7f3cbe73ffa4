// Pattern: any pattern text compiles or is refused without throwing, and every
// match lies inside the subject, in order, without overlapping.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "text/pattern.h"

using namespace chaxun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool case_sensitive = in.ConsumeBool();
  const std::string expression = in.ConsumeRandomLengthString(64);
  const std::string subject = in.ConsumeRemainingBytesAsString();

  Pattern pattern;
  if (!pattern.compile(expression, case_sensitive)) {
    FUZZ_CHECK(!pattern.has_expression());
    FUZZ_CHECK(pattern.search_all(subject).empty());
    return 0;
  }
  long long previous_end = 0;
  const auto matches = pattern.search_all(subject);
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const PatternMatch& m = matches[i];
    FUZZ_CHECK(!m.groups.empty() && m.groups[0].matched);
    const long long offset = m.groups[0].offset;
    const long long end = offset + m.groups[0].length;
    FUZZ_CHECK(offset >= previous_end && end <= static_cast<long long>(subject.size()));
    // an empty match ends the search
    FUZZ_CHECK(m.groups[0].length > 0 || i + 1 == matches.size());
    for (std::size_t k = 0; k < m.groups.size(); ++k) {
      const auto& g = m.groups[k];
      if (!g.matched) continue;
      FUZZ_CHECK(g.offset >= 0 && g.length >= 0 &&
                 static_cast<long long>(g.offset) + g.length <= static_cast<long long>(subject.size()));
      FUZZ_CHECK(group_text(m, subject, static_cast<int>(k)) ==
                 subject.substr(static_cast<std::size_t>(g.offset), static_cast<std::size_t>(g.length)));
    }
    // a record applied to a shorter text is cut short, never read past it
    (void)group_text(m, std::string_view(subject).substr(0, subject.size() / 2), 1);
    previous_end = end;
  }
  return 0;
}
