// URL parts and marker extraction over arbitrary texts: results are Texts,
// the path and host come from the URL, and cut_between returns a piece of its
// source.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "lookups/cut_between.h"
#include "net/url.h"
#include "text/text.h"

using namespace chaxun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int include_markers = in.ConsumeIntegralInRange<int>(-1, 2);
  const std::string start_bytes = in.ConsumeRandomLengthString(12);
  const std::string end_bytes = in.ConsumeRandomLengthString(12);
  const std::string source_bytes = in.ConsumeRemainingBytesAsString();
  const std::string_view source = fuzz::as_text(source_bytes);

  const Text host = url_host(source);
  const Text path = url_path(source);
  (void)url_port(source);
  FUZZ_CHECK(fuzz::is_text(host) && fuzz::is_text(path));
  FUZZ_CHECK(host.size() <= source.size());
  FUZZ_CHECK(path == "/" || source.find(path) != std::string_view::npos);

  const Text cut = cut_between(source, fuzz::as_text(start_bytes), fuzz::as_text(end_bytes), include_markers);
  FUZZ_CHECK(cut.size() <= source.size() && source.find(cut) != std::string_view::npos);
  return 0;
}
