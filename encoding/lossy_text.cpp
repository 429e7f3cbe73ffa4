/*
 * Converts between code page 936 and UTF-8, substituting in both directions, with ICU converters
 * kept per thread. thread_lossy opens each converter on its thread's first use. convert resets
 * both converters and runs one ucnv_convertEx through ICU's pivot, restarting from the beginning
 * with a doubled buffer whenever the output fills. is_utf8 is a separate byte scan that does not
 * use ICU.
 */
#include "encoding/lossy_text.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstddef>
#include <memory>

namespace chaxun {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Slot indexes each thread's converter array; kSlots is that array's size.
enum Slot : std::size_t { kGbk, kUtf8, kSlots };

// A converter that substitutes in both directions: "?" for what the code page
// cannot hold, U+FFFD for invalid input.
ConverterPtr open_lossy(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr cnv(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  ucnv_setSubstChars(cnv.get(), "?", 1, &status);
  if (U_FAILURE(status)) return nullptr;
  return cnv;
}

UConverter* thread_lossy(Slot slot) {
  thread_local std::array<ConverterPtr, kSlots> converters;
  // Any slot other than kGbk opens UTF-8.
  if (!converters[slot]) converters[slot] = open_lossy(slot == kGbk ? "windows-936-2000" : "UTF-8");
  return converters[slot].get();
}

// `from` bytes to `to` bytes through ICU's pivot, growing the output as
// needed. Empty when a converter cannot be opened.
std::string convert(Slot to_slot, Slot from_slot, std::string_view in) {
  UConverter* to = thread_lossy(to_slot);
  UConverter* from = thread_lossy(from_slot);
  // Empty input returns empty without calling ICU.
  if (to == nullptr || from == nullptr || in.empty()) return {};
  // Starts at twice the input plus 16 bytes; a 3-byte input gets 22.
  std::string out(in.size() * 2 + 16, '\0');
  for (;;) {
    // Each retry restarts from the first byte, so both converters are reset first; otherwise state
    // left by the overflowed attempt would carry into the new one.
    ucnv_resetToUnicode(from);
    ucnv_resetFromUnicode(to);
    char* target = out.data();
    const char* source = in.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(), nullptr,
                   nullptr, nullptr, nullptr, true, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    // Any failure other than a full buffer discards the partial output.
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
  }
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t continuations = 0;
    if (c >= 0x80) {
      if (c >= 0xC2 && c <= 0xDF) {
        continuations = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        continuations = 2;
      } else if (c >= 0xF0 && c <= 0xF4) {
        continuations = 3;
      } else {
        return false;
      }
    }
    // The lead and its continuations must fit in what remains. For example, a C2 lead as the last
    // byte gives 1 >= 1 and is refused.
    if (continuations >= text.size() - i) return false;
    for (std::size_t k = 1; k <= continuations; ++k) {
      // Only the top two bits are checked: E4 B8 AD passes.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += continuations + 1;
  }
  return true;
}

std::string utf8_to_gbk_lossy(std::string_view utf8) { return convert(kGbk, kUtf8, utf8); }

std::string gbk_to_utf8_lossy(std::string_view gbk) { return convert(kUtf8, kGbk, gbk); }

}  // namespace chaxun
