// Every EncodingTools conversion on arbitrary bytes, with the round trips that
// must hold.
#include <fuzzer/FuzzedDataProvider.h>

#include "encoding/encoding_tools.h"
#include "encoding/lossy_text.h"
#include "fuzz/fuzz_check.h"
#include "text/text.h"

using namespace chaxun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string_view text = fuzz::as_text(raw);
  const Bytes bytes = text_to_bytes(raw);
  const EncodingTools tools;

  // Byte codecs: exact round trips.
  FUZZ_CHECK(tools.base64_decode(tools.base64_encode(bytes)) == bytes);
  FUZZ_CHECK(tools.hex_to_bytes(text_to_bytes(tools.bytes_to_hex(bytes))) == bytes);
  FUZZ_CHECK(tools.unescape_bytes(tools.escape_bytes(bytes, true)) == bytes);
  FUZZ_CHECK(tools.unescape_bytes(tools.escape_bytes(bytes, false)) == bytes);
  FUZZ_CHECK(tools.swap_byte_pairs(tools.swap_byte_pairs(bytes)) == bytes);
  FUZZ_CHECK(tools.url_decode(tools.percent_encode_all(text)) == text);
  FUZZ_CHECK(tools.url_decode(tools.url_encode(text)) == text);
  (void)tools.url_decode(text);
  (void)tools.base64_decode(bytes);
  (void)tools.hex_to_bytes(bytes);
  (void)tools.unescape_bytes(bytes);

  // Code pages: a GBK text comes back as a prefix of itself (it ends early
  // only at what does not convert), and every result is a Text.
  const Text via_utf16 = tools.utf16_to_gbk(tools.gbk_to_utf16(text));
  FUZZ_CHECK(fuzz::is_text(via_utf16) && text.starts_with(via_utf16));
  const Text via_utf8 = tools.utf8_to_gbk(tools.gbk_to_utf8(text));
  FUZZ_CHECK(fuzz::is_text(via_utf8) && text.starts_with(via_utf8));
  FUZZ_CHECK(fuzz::is_text(tools.utf16_to_gbk(bytes)) && fuzz::is_text(tools.utf8_to_gbk(bytes)));
  (void)tools.utf8_to_utf16(bytes);
  (void)tools.utf16_to_utf8(bytes);
  const Text hex = tools.text_to_unicode_hex(text);
  FUZZ_CHECK(text.starts_with(tools.unicode_hex_to_text(hex)));
  FUZZ_CHECK(fuzz::is_text(tools.unicode_hex_to_text(text)));
  FUZZ_CHECK(fuzz::is_text(tools.to_traditional(text)) && fuzz::is_text(tools.to_simplified(text)));
  FUZZ_CHECK(fuzz::is_text(tools.gbk_to_big5(text)) && fuzz::is_text(tools.big5_to_gbk(text)));

  // The lossy conversions: a GBK text comes back with at most one "?" for
  // each invalid byte sequence, never longer.
  FUZZ_CHECK(utf8_to_gbk_lossy(gbk_to_utf8_lossy(text)).size() <= text.size());
  (void)gbk_to_utf8_lossy(utf8_to_gbk_lossy(raw));
  return 0;
}
