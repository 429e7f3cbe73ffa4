/*
 * Reads the phone data files into in-memory look-up tables. The phone2region archive is unzipped
 * to a single blob, its CRC-32 and header offsets are checked, and its records are deduplicated
 * into cities and carriers, reached through one uint16 slot per seven-digit prefix. A
 * libphonenumber BSON document becomes a map from packed digit keys to deduplicated texts, plus a
 * per-text mask of the keys' first digits. All checking happens in parse, so later look-ups only
 * index the built tables.
 */
#include "service/phone/phone_data.h"

#include <bson/bson.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "text/ascii.h"

namespace chaxun::sites::phone {
namespace {

// The decompressed blob may not be larger than this (the 2025 one is 2.6 MB).
constexpr std::uint64_t kMaxBlobSize = 64u << 20;
// Five little-endian u32 header fields: stored CRC, version, record area, block index and entry
// index offsets.
constexpr std::size_t kHeaderSize = 20;
// An index entry is one byte (the prefix's position within its block) followed by a u32 record
// offset.
constexpr std::size_t kIndexEntrySize = 5;
constexpr std::uint32_t kBlockSize = 256;
// 1999999 - 1300000 + 1 = 700000 prefixes; kBlockCount = ceil(700000 / 256) = 2735.
constexpr std::uint32_t kPrefixCount = MobilePrefixTable::kLastPrefix - MobilePrefixTable::kFirstPrefix + 1;
constexpr std::uint32_t kBlockCount = (kPrefixCount + kBlockSize - 1) / kBlockSize;

// One deleter type serves both libzip handles. zip_discard closes the archive without writing
// anything back.
struct ZipDeleter {
  void operator()(zip_t* archive) const { zip_discard(archive); }
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Sets `error` to "name: what" and returns false, so callers can write `return fail(...)`. The
// optional-returning parsers call it and then return nullopt.
bool fail(std::string& error, const std::string& name, std::string_view what) {
  error = name + ": " + std::string(what);
  return false;
}

// The one entry of the archive `file`, read whole (libzip checks its CRC when
// the end of the entry is read).
bool unzip_single_entry(ByteView file, const std::string& name, std::string& blob, std::string& error) {
  if (file.size() == 0) return fail(error, name, "empty file");
  zip_error_t zerror;
  zip_error_init(&zerror);
  // freep is 0, so libzip does not free the buffer. The caller's bytes must outlive `archive`,
  // which is discarded when this function returns.
  zip_source_t* source = zip_source_buffer_create(file.data(), file.size(), 0, &zerror);
  if (source == nullptr) {
    fail(error, name, std::string("cannot read as ZIP: ") + zip_error_strerror(&zerror));
    zip_error_fini(&zerror);
    return false;
  }
  std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror));
  if (!archive) {
    zip_source_free(source);  // not taken over by a failed open
    fail(error, name, std::string("not a valid ZIP archive: ") + zip_error_strerror(&zerror));
    zip_error_fini(&zerror);
    return false;
  }
  zip_error_fini(&zerror);
  if (zip_get_num_entries(archive.get(), 0) != 1) return fail(error, name, "ZIP archive does not hold exactly one entry");
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    return fail(error, name, "cannot read the size of the ZIP entry");
  // The recorded size is checked before `blob` is allocated, so a huge size in the archive cannot
  // force a huge allocation.
  if (stat.size > kMaxBlobSize) return fail(error, name, "ZIP entry larger than 64 MiB");
  std::unique_ptr<zip_file_t, ZipDeleter> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return fail(error, name, std::string("cannot open the ZIP entry: ") + zip_strerror(archive.get()));
  blob.assign(static_cast<std::size_t>(stat.size), '\0');
  std::size_t done = 0;
  // Read to the end and one step past it: the CRC is checked at the end.
  for (;;) {
    // Once `blob` is full, reads go into `spare`. A further 0 means a clean end (the CRC is
    // checked at that point); any byte there means the entry is longer than recorded. Example:
    // size 10, one read of 10, then a read of 0 ends the loop with done == 10.
    char spare[1];
    char* into = done < blob.size() ? blob.data() + done : spare;
    const std::size_t room = done < blob.size() ? blob.size() - done : sizeof spare;
    const zip_int64_t got = zip_fread(entry.get(), into, room);
    if (got < 0) return fail(error, name, std::string("ZIP entry unreadable: ") + zip_file_strerror(entry.get()));
    if (got == 0) break;
    if (done >= blob.size()) return fail(error, name, "ZIP entry longer than its recorded size");
    done += static_cast<std::size_t>(got);
  }
  if (done != blob.size()) return fail(error, name, "ZIP entry shorter than its recorded size");
  return true;
}

// Splits at every '|' and keeps empty fields. "a||b" gives {"a", "", "b"}; text with no bar, even
// empty text, gives one field. The views point into `text`.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

// A data version 20250201 as "2025-02-01"; the bare number when it is no date.
std::string date_of_version(std::uint32_t version) {
  // 20250201 gives year 2025, month 2, day 1, so "2025-02-01". A year of 1990-2999 guarantees
  // eight digits for the substr cuts.
  const std::uint32_t year = version / 10000, month = version / 100 % 100, day = version % 100;
  if (year < 1990 || year > 2999 || month < 1 || month > 12 || day < 1 || day > 31) return std::to_string(version);
  const std::string digits = std::to_string(version);
  return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

// Maps `path` and parses it with Table::parse (errors name the path).
template <typename Table>
std::optional<Table> parse_mapped(const std::string& path, std::string& error) {
  // The parsed tables keep their own strings and packed keys, not views into the mapping, so they
  // stay usable after `file` goes out of scope.
  const auto file = MappedFile::open(path, error);
  if (!file) return std::nullopt;
  return Table::parse(file->view(), path, error);
}

}  // namespace

// ------------------------------------------------------------------ phone2region

std::optional<MobilePrefixTable> MobilePrefixTable::parse(ByteView file, const std::string& name, std::string& error) {
  std::string blob_bytes;
  if (!unzip_single_entry(file, name, blob_bytes, error)) return std::nullopt;
  const ByteView blob(blob_bytes);
  // Each u32le read fails only when it runs past the blob, which here means the blob is shorter
  // than 20 bytes.
  const auto stored_crc = blob.u32le(0);
  const auto version = blob.u32le(4);
  const auto record_area = blob.u32le(8);
  const auto block_index = blob.u32le(12);
  const auto entry_index = blob.u32le(16);
  if (!stored_crc || !version || !record_area || !block_index || !entry_index) {
    fail(error, name, "blob shorter than its 20-byte header");
    return std::nullopt;
  }
  // The stored CRC covers every byte after itself, from offset 4 to the end. crc32_z(0, nullptr,
  // 0) supplies zlib's initial value.
  const uLong crc = crc32_z(crc32_z(0, nullptr, 0), blob.data() + 4, blob.size() - 4);
  if (crc != *stored_crc) {
    fail(error, name, "blob CRC-32 mismatch (file corrupt)");
    return std::nullopt;
  }
  // The layout must be header, then records, then block index, then entries, ending within the
  // blob.
  if (*record_area < kHeaderSize || *record_area > *block_index || *block_index > *entry_index ||
      *entry_index > blob.size()) {
    fail(error, name, "header offsets out of order or past the end of the blob");
    return std::nullopt;
  }
  const std::size_t block_bytes = *entry_index - *block_index;
  // The block index holds blocks + 1 offsets: each block's start, then the final end. So it needs
  // at least 2 words and at most kBlockCount + 1. Example: 3 blocks take 16 bytes.
  if (block_bytes % 4 != 0 || block_bytes / 4 < 2 || block_bytes / 4 - 1 > kBlockCount) {
    fail(error, name, "block index has an impossible size");
    return std::nullopt;
  }

  MobilePrefixTable table;
  table.version_ = *version;
  table.data_date_ = date_of_version(*version);

  // Records: a length byte, then "province|city|postal|area|carrier".
  std::map<std::uint32_t, std::uint16_t> record_at;  // offset -> index into records_
  // Cities are deduplicated on all four fields. cities_ keeps the order of first appearance, which
  // cities() promises.
  std::map<std::tuple<std::string, std::string, std::string, std::string>, std::uint16_t> city_index;
  std::map<std::string, std::uint16_t> carrier_index;
  for (std::size_t offset = *record_area; offset < *block_index;) {
    const auto length = blob.u8(offset);
    const auto text = length ? blob.bytes(offset + 1, *length) : std::nullopt;
    // A zero length byte yields no text and is refused, as is a record crossing into the block
    // index.
    if (!text || offset + 1 + *length > *block_index) {
      fail(error, name, "record runs past the record area at offset " + std::to_string(offset));
      return std::nullopt;
    }
    const auto fields = split_fields(*text);
    // Province, city, area code and carrier must be non-empty; the area code must be digits. The
    // postal code may be empty, otherwise up to six digits.
    if (fields.size() != 5 || fields[0].empty() || fields[1].empty() || fields[2].size() > 6 ||
        !all_ascii_digits(fields[2]) || fields[3].empty() || !all_ascii_digits(fields[3]) || fields[4].empty()) {
      fail(error, name, "malformed record at offset " + std::to_string(offset));
      return std::nullopt;
    }
    // A slot stores record index + 1 in a uint16 and 0 means "not held", so the index is capped at
    // 0xFFFD.
    if (table.records_.size() >= 0xFFFE) {
      fail(error, name, "too many records");
      return std::nullopt;
    }
    std::string postal(fields[2]);
    // The file drops leading zeros; "10000" becomes "010000". An empty postal code stays empty.
    if (!postal.empty()) postal.insert(0, 6 - postal.size(), '0');
    auto key = std::make_tuple(std::string(fields[0]), std::string(fields[1]), postal, std::string(fields[3]));
    auto [city, new_city] = city_index.try_emplace(key, static_cast<std::uint16_t>(table.cities_.size()));
    if (new_city) table.cities_.push_back({std::get<0>(key), std::get<1>(key), postal, std::get<3>(key)});
    auto [carrier, new_carrier] =
        carrier_index.try_emplace(std::string(fields[4]), static_cast<std::uint16_t>(table.carriers_.size()));
    if (new_carrier) table.carriers_.emplace_back(fields[4]);
    // Index entries name records by byte offset, so each record's start offset maps to its
    // position in records_.
    record_at.emplace(static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(table.records_.size()));
    table.records_.push_back({city->second, carrier->second});
    offset += 1 + *length;
  }

  // Block index: the offset of each block's first entry, then the end.
  table.slots_.assign(kPrefixCount, 0);
  const std::size_t blocks = block_bytes / 4 - 1;
  std::uint32_t previous_end = *entry_index;
  for (std::size_t block = 0; block < blocks; ++block) {
    // These reads cannot fail: the size check keeps every index word inside
    // block_index..entry_index.
    const std::uint32_t begin = *blob.u32le(*block_index + 4 * block);
    const std::uint32_t end = *blob.u32le(*block_index + 4 * (block + 1));
    // Blocks must be contiguous, starting at entry_index, made of whole 5-byte entries, and at
    // most 256 entries each.
    if (begin != previous_end || end < begin || end > blob.size() || (end - begin) % kIndexEntrySize != 0 ||
        (end - begin) / kIndexEntrySize > kBlockSize) {
      fail(error, name, "block index entry " + std::to_string(block) + " out of place");
      return std::nullopt;
    }
    int previous_low = -1;
    for (std::uint32_t at = begin; at < end; at += kIndexEntrySize) {
      const std::uint32_t low = *blob.u8(at);
      const std::uint32_t record = *blob.u32le(at + 1);
      // Example: prefix 1391234 is key 91234 = block 356 * 256 + low 98.
      const std::uint32_t key = static_cast<std::uint32_t>(block) * kBlockSize + low;
      const auto found = record_at.find(record);
      // Strictly increasing low bytes within a block rule out duplicate prefixes. The record
      // offset must be the exact start of a parsed record.
      if (static_cast<int>(low) <= previous_low || key >= kPrefixCount || found == record_at.end()) {
        fail(error, name, "prefix index entry at offset " + std::to_string(at) + " out of place");
        return std::nullopt;
      }
      previous_low = static_cast<int>(low);
      table.slots_[key] = static_cast<std::uint16_t>(found->second + 1);
      ++table.record_count_;
    }
    previous_end = end;
  }
  // The last block must end exactly at the blob's end; trailing bytes are refused.
  if (previous_end != blob.size()) {
    fail(error, name, "prefix index does not end at the end of the blob");
    return std::nullopt;
  }
  return table;
}

std::optional<MobilePrefixTable> MobilePrefixTable::load(const std::string& path, std::string& error) {
  return parse_mapped<MobilePrefixTable>(path, error);
}

std::optional<MobilePrefixTable::Entry> MobilePrefixTable::find(std::uint32_t prefix) const {
  // The `slots_.empty()` check makes a table with no slots answer nullopt. The returned city
  // pointer refers into cities_.
  if (prefix < kFirstPrefix || prefix > kLastPrefix || slots_.empty()) return std::nullopt;
  const std::uint16_t slot = slots_[prefix - kFirstPrefix];
  if (slot == 0) return std::nullopt;
  const Record& record = records_[slot - 1];
  return Entry{&cities_[record.city], carriers_[record.carrier]};
}

// Same slot look-up as find, but returns the carrier's position in carriers_ instead of its text.
int MobilePrefixTable::carrier_index(std::uint32_t prefix) const {
  if (prefix < kFirstPrefix || prefix > kLastPrefix || slots_.empty()) return -1;
  const std::uint16_t slot = slots_[prefix - kFirstPrefix];
  return slot == 0 ? -1 : records_[slot - 1].carrier;
}

// ------------------------------------------------------------ libphonenumber BSON

std::optional<std::uint64_t> PrefixDescriptions::key_of(std::string_view digits) {
  // Fifteen digits stay below 10^15 < 2^50, which leaves the top byte free for the length.
  if (digits.empty() || digits.size() > 15 || !all_ascii_digits(digits)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  // The length goes into the top bits so that "10" and "010" stay apart.
  return (std::uint64_t{digits.size()} << 56) | value;
}

std::optional<PrefixDescriptions> PrefixDescriptions::parse(ByteView file, const std::string& name,
                                                            std::string& error) {
  bson_t document;
  // bson_init_static does not copy; `document` reads straight from `file`.
  if (file.size() < 5 || !bson_init_static(&document, file.data(), file.size())) {
    fail(error, name, "not a whole BSON document (truncated, empty or with a wrong length field)");
    return std::nullopt;
  }
  bson_error_t bson_error;
  if (!bson_validate_with_error(&document, BSON_VALIDATE_UTF8, &bson_error)) {
    fail(error, name, std::string("corrupt BSON document: ") + bson_error.message);
    return std::nullopt;
  }
  PrefixDescriptions table;
  std::unordered_map<std::string_view, std::uint32_t> text_index;
  std::vector<std::uint16_t> first_digits;
  bson_iter_t iter;
  if (!bson_iter_init(&iter, &document)) {
    fail(error, name, "corrupt BSON document");
    return std::nullopt;
  }
  while (bson_iter_next(&iter)) {
    const std::string_view key(bson_iter_key(&iter), bson_iter_key_len(&iter));
    const auto packed = key_of(key);
    if (!packed) {
      fail(error, name, "key is not a number prefix of 1 to 15 digits");
      return std::nullopt;
    }
    if (!BSON_ITER_HOLDS_UTF8(&iter)) {
      fail(error, name, "value of prefix " + std::string(key) + " is not a string");
      return std::nullopt;
    }
    std::uint32_t length = 0;
    const char* value = bson_iter_utf8(&iter, &length);
    // The document check above leaves string values to the reader.
    if (!bson_utf8_validate(value, length, false)) {
      fail(error, name, "value of prefix " + std::string(key) + " is not valid UTF-8");
      return std::nullopt;
    }
    const std::string_view text(value, length);
    // Equal texts share one slot in texts_. The map's views point into `file`, which lives through
    // this call; texts_ holds copies.
    auto found = text_index.find(text);
    if (found == text_index.end()) {
      found = text_index.emplace(text, static_cast<std::uint32_t>(table.texts_.size())).first;
      table.texts_.emplace_back(text);
      first_digits.push_back(0);
    }
    // Key "1391234" sets bit 1 on its text's mask; texts_for_keys_starting reads these masks.
    first_digits[found->second] |= static_cast<std::uint16_t>(1u << (key[0] - '0'));
    // A key that appears twice keeps the text of its last occurrence.
    table.keys_[*packed] = found->second;
    // longest_key_ caps where longest_prefix starts trying.
    if (key.size() > table.longest_key_) table.longest_key_ = key.size();
  }
  table.first_digits_ = std::move(first_digits);
  return table;
}

std::optional<PrefixDescriptions> PrefixDescriptions::load(const std::string& path, std::string& error) {
  return parse_mapped<PrefixDescriptions>(path, error);
}

std::optional<std::string_view> PrefixDescriptions::exact(std::string_view digits) const {
  const auto packed = key_of(digits);
  if (!packed) return std::nullopt;
  const auto found = keys_.find(*packed);
  if (found == keys_.end()) return std::nullopt;
  return texts_[found->second];
}

std::optional<std::string_view> PrefixDescriptions::longest_prefix(std::string_view digits,
                                                                   std::size_t min_length) const {
  if (digits.empty() || !all_ascii_digits(digits)) return std::nullopt;
  // Raising 0 to 1 keeps the unsigned loop from trying the empty prefix and wrapping below zero.
  if (min_length == 0) min_length = 1;
  // Tries from the longest length down. Example: digits "05191234", longest_key_ 5, min_length 3
  // tries "05191", then "0519", then "051".
  for (std::size_t length = std::min(digits.size(), longest_key_); length >= min_length; --length) {
    if (const auto text = exact(digits.substr(0, length))) return text;
  }
  return std::nullopt;
}

// Scans every text once in texts_ order, so each text appears at most once.
std::vector<std::string_view> PrefixDescriptions::texts_for_keys_starting(char first_digit) const {
  std::vector<std::string_view> result;
  if (first_digit < '0' || first_digit > '9') return result;
  const auto bit = static_cast<std::uint16_t>(1u << (first_digit - '0'));
  for (std::size_t i = 0; i < texts_.size(); ++i)
    if (first_digits_[i] & bit) result.push_back(texts_[i]);
  return result;
}

}  // namespace chaxun::sites::phone
