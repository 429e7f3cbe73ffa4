// The phone data readers over arbitrary bytes. The first byte picks what the
// rest is (modulo 3):
//   0  a phone2region archive, as it is (the ZIP layer and what lies behind);
//   1  a phone2region blob: its CRC-32 is written into its first four bytes
//      and it is wrapped into a one-entry stored ZIP here, so that the blob's
//      own checks are reached past both checksums;
//   2  a libphonenumber BSON document.
// A refused file's error starts with its name; an accepted one answers every
// look-up from its own tables, as a plain walk over the document finds.
#include <bson/bson.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "service/common/mapped_file.h"
#include "service/phone/phone_data.h"
#include "text/ascii.h"

using namespace chaxun;
using namespace chaxun::sites;
using namespace chaxun::sites::phone;

namespace {

const std::string kName = "fuzz.zdb";

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

std::uint32_t crc_of(std::string_view bytes) {
  const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
  return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), p, bytes.size()));
}

// A ZIP archive holding `content` stored (not compressed) as one entry.
std::string stored_zip(std::string_view content) {
  const std::string name = "phone2region.bin";
  const std::uint32_t crc = crc_of(content);
  const auto size = static_cast<std::uint32_t>(content.size());
  const auto common = [&](std::string& out) {
    put(out, 20, 2);     // version needed
    put(out, 0, 2);      // flags
    put(out, 0, 2);      // method: stored
    put(out, 0, 2);      // time
    put(out, 0x21, 2);   // date: 1980-01-01
    put(out, crc, 4);
    put(out, size, 4);   // compressed
    put(out, size, 4);   // uncompressed
    put(out, static_cast<std::uint32_t>(name.size()), 2);
    put(out, 0, 2);      // extra field length
  };
  std::string zip;
  put(zip, 0x04034b50, 4);
  common(zip);
  zip += name;
  zip += content;
  const auto central = static_cast<std::uint32_t>(zip.size());
  put(zip, 0x02014b50, 4);
  put(zip, 20, 2);  // version made by
  common(zip);
  put(zip, 0, 2);   // comment length
  put(zip, 0, 2);   // disk
  put(zip, 0, 2);   // internal attributes
  put(zip, 0, 4);   // external attributes
  put(zip, 0, 4);   // local header offset
  zip += name;
  const auto central_size = static_cast<std::uint32_t>(zip.size()) - central;
  put(zip, 0x06054b50, 4);
  put(zip, 0, 2);
  put(zip, 0, 2);
  put(zip, 1, 2);
  put(zip, 1, 2);
  put(zip, central_size, 4);
  put(zip, central, 4);
  put(zip, 0, 2);
  return zip;
}

void check_prefix_table(std::string_view archive) {
  std::string error;
  const auto table = MobilePrefixTable::parse(ByteView(archive), kName, error);
  if (!table) {
    FUZZ_CHECK(error.rfind(kName, 0) == 0);
    return;
  }
  (void)table->data_date();
  FUZZ_CHECK(table->record_count() <= MobilePrefixTable::kLastPrefix - MobilePrefixTable::kFirstPrefix + 1);
  for (const City& city : table->cities()) {
    FUZZ_CHECK(!city.province.empty() && !city.city.empty() && !city.area_code.empty() && all_ascii_digits(city.area_code));
    FUZZ_CHECK((city.postal_code.empty() || city.postal_code.size() == 6) && all_ascii_digits(city.postal_code));
  }
  // The first two blocks, the last prefix and the neighbours of the range.
  std::size_t held = 0;
  const auto look_up = [&](std::uint32_t prefix) {
    const auto entry = table->find(prefix);
    const int carrier = table->carrier_index(prefix);
    FUZZ_CHECK(entry.has_value() == (carrier >= 0));
    if (!entry) return;
    ++held;
    FUZZ_CHECK(prefix >= MobilePrefixTable::kFirstPrefix && prefix <= MobilePrefixTable::kLastPrefix);
    const auto& cities = table->cities();
    FUZZ_CHECK(entry->city >= cities.data() && entry->city < cities.data() + cities.size());
    FUZZ_CHECK(static_cast<std::size_t>(carrier) < table->carriers().size());
    FUZZ_CHECK(entry->carrier == table->carriers()[static_cast<std::size_t>(carrier)]);
  };
  for (std::uint32_t p = MobilePrefixTable::kFirstPrefix; p < MobilePrefixTable::kFirstPrefix + 512; ++p) look_up(p);
  for (std::uint32_t p : {0u, MobilePrefixTable::kFirstPrefix - 1, MobilePrefixTable::kLastPrefix,
                          MobilePrefixTable::kLastPrefix + 1, 0xFFFFFFFFu}) {
    look_up(p);
  }
  FUZZ_CHECK(held <= table->record_count());
}

void check_descriptions(std::string_view document) {
  std::string error;
  const auto table = PrefixDescriptions::parse(ByteView(document), kName, error);
  if (!table) {
    FUZZ_CHECK(error.rfind(kName, 0) == 0);
    return;
  }
  // The reference: the document walked with libbson, the last value of a key
  // repeated counting.
  std::map<std::string, std::string> keys;
  std::vector<std::pair<std::string, std::string>> pairs;
  bson_t bson;
  FUZZ_CHECK(bson_init_static(&bson, reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
  bson_iter_t iter;
  FUZZ_CHECK(bson_iter_init(&iter, &bson));
  while (bson_iter_next(&iter)) {
    std::uint32_t length = 0;
    const char* value = bson_iter_utf8(&iter, &length);
    FUZZ_CHECK(value != nullptr);
    pairs.emplace_back(std::string(bson_iter_key(&iter), bson_iter_key_len(&iter)), std::string(value, length));
    keys[pairs.back().first] = pairs.back().second;
  }
  for (const auto& [key, value] : keys) {
    FUZZ_CHECK(key.size() >= 1 && key.size() <= 15 && all_ascii_digits(key));
    FUZZ_CHECK(table->exact(key) == value);
    // The longest key a longer number starts with is this one or longer.
    const auto longest = table->longest_prefix(key + "0", key.size());
    FUZZ_CHECK(longest.has_value());
  }
  // Distinct texts per first digit, each the text of some key with that digit
  // (of any of the key's values when the document repeats it).
  for (char digit = '0'; digit <= '9'; ++digit) {
    const auto texts = table->texts_for_keys_starting(digit);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      bool found = false;
      for (const auto& [key, value] : pairs) found = found || (key[0] == digit && value == texts[i]);
      FUZZ_CHECK(found);
      for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(texts[j] != texts[i]);
    }
  }
  FUZZ_CHECK(table->texts_for_keys_starting('x').empty());
  FUZZ_CHECK(!table->longest_prefix("13a") && !table->exact("") && !table->longest_prefix(""));
  FUZZ_CHECK(table->record_count() <= keys.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 3;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (which) {
    case 0: check_prefix_table(bytes); break;
    case 1: {
      if (bytes.size() >= 4) {
        const std::uint32_t crc = crc_of(std::string_view(bytes).substr(4));
        for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
      }
      check_prefix_table(stored_zip(bytes));
      break;
    }
    default: check_descriptions(bytes); break;
  }
  return 0;
}
