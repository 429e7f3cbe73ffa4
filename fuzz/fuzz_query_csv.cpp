// The CSV record splitter and field reader over arbitrary bytes fed in
// arbitrary pieces: the records give the input back byte for byte, each ends
// with a line end but the last, the pieces do not change where records end,
// and a record's raw fields with their commas rebuild its content.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "query/csv_record.h"

using namespace chaxun::query;

namespace {

std::vector<std::string> split(const std::string& bytes, std::size_t step) {
  std::vector<std::string> records;
  CsvRecordSplitter splitter;
  std::string buf;
  std::size_t fed = 0;
  while (true) {
    const bool at_end = fed >= bytes.size();
    const std::size_t n = splitter.next(buf, at_end);
    if (n > 0) {
      FUZZ_CHECK(n <= buf.size());
      records.push_back(buf.substr(0, n));
      buf.erase(0, n);
      continue;
    }
    if (at_end) break;
    buf += bytes.substr(fed, step);
    fed += step;
  }
  FUZZ_CHECK(buf.empty());
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t step = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const std::vector<std::string> whole = split(bytes, bytes.size() + 1);
  FUZZ_CHECK(split(bytes, step) == whole);
  std::string joined;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const std::string& record = whole[i];
    FUZZ_CHECK(!record.empty());
    FUZZ_CHECK(i + 1 == whole.size() || record.back() == '\n');
    joined += record;
    const RecordParts parts = split_line_end(record);
    std::string rebuilt;
    bool first = true;
    for (const std::string_view field : split_csv_fields(parts.content)) {
      if (!first) rebuilt += ',';
      first = false;
      rebuilt += field;
      const std::string value = csv_field_value(field);
      const std::string quoted_text = csv_quote(value);  // the fields are views into it
      const auto quoted = split_csv_fields(quoted_text);
      FUZZ_CHECK(quoted.size() == 1 && csv_field_value(quoted[0]) == value);
    }
    FUZZ_CHECK(rebuilt == parts.content);
  }
  FUZZ_CHECK(joined == bytes);
  return 0;
}
