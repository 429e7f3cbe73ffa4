// split_text with every separator and LineReader over arbitrary bytes: pieces
// joined with their separators give the text back (up to what the rules drop),
// and the reader ends.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "text/text.h"

using namespace chaxun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string sep_bytes = in.ConsumeRandomLengthString(4);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string_view t = fuzz::as_text(bytes);
  const std::string_view sep = fuzz::as_text(sep_bytes);

  const TextArray pieces = split_text(t, sep);
  Text joined;
  for (int i = 1; i <= pieces.count(); ++i) {
    FUZZ_CHECK(fuzz::is_text(pieces.item(i)));
    if (i > 1) joined += sep;
    joined += pieces.item(i);
  }
  // The pieces rebuild a prefix of the text: a final separator adds no piece
  // and a lone final lead byte may be left out.
  FUZZ_CHECK(joined.size() <= t.size() && t.substr(0, joined.size()) == joined);

  LineReader reader;
  reader.write(bytes);
  reader.rewind();
  std::size_t read = 0;
  int lines = 0;
  while (!reader.at_end()) {
    const Text line = reader.read_line();
    read += line.size();
    FUZZ_CHECK(++lines <= static_cast<int>(bytes.size()) + 1);
  }
  FUZZ_CHECK(read <= bytes.size());
  return 0;
}
