// The annotate scanner over arbitrary bytes fed in arbitrary pieces: with
// answers that add nothing the output is the input; with a bracket for every
// token, removing the brackets gives the input back, and the pieces do not
// change the output.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "query/annotate.h"

using namespace chaxun::query;

namespace {

// A bracket holding a byte no input can make here (0x01 twice), so it can be
// told from the input when taking it out again.
std::string mark(TokenKind, std::string_view token) {
  FUZZ_CHECK(!token.empty() && token.size() <= 45);
  return "\x01\x01";
}

std::string in_pieces(const std::string& bytes, std::size_t step, const TokenAnswer& answer) {
  Annotator annotator(answer);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += step) annotator.feed(std::string_view(bytes).substr(i, step), out);
  annotator.finish(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t step = in.ConsumeIntegralInRange<std::size_t>(1, 200);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  for (char& c : bytes) {
    if (c == '\x01') c = '\x02';
  }
  FUZZ_CHECK(annotate_all(bytes, [](TokenKind, std::string_view) { return std::string(); }) == bytes);
  const std::string marked = annotate_all(bytes, mark);
  FUZZ_CHECK(in_pieces(bytes, step, mark) == marked);
  std::string unmarked = marked;
  for (std::size_t at; (at = unmarked.find(" [\x01\x01]")) != std::string::npos;) unmarked.erase(at, 5);
  FUZZ_CHECK(unmarked == bytes);
  return 0;
}
