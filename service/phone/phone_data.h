// Readers of the phone data files: the mobile prefix table (phone2region.zdb,
// a ZIP archive holding one indexed blob) and the libphonenumber zh/86 prefix
// descriptions (geocodes-zh-86.bson, carrier-zh-86.bson: one BSON document
// whose keys are national number prefixes and whose values are UTF-8 texts).
//
// Every reader checks the whole file when it is loaded: every offset, length
// and index entry is bounds-checked and a file that does not hold together is
// refused with an error naming it. Look-ups after a successful load read only
// the reader's own tables; they never fail and never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/common/mapped_file.h"

namespace chaxun::sites::phone {

// One city of the mobile prefix table, UTF-8. The postal code is six digits
// (the file drops leading zeros; they are put back); the area code is as
// dialled inside China ("010", "0519").
struct City {
  std::string province;
  std::string city;
  std::string postal_code;
  std::string area_code;
};

// The seven-digit mobile prefixes 1300000-1999999 with the city and carrier
// of each (phone2region.zdb).
class MobilePrefixTable {
 public:
  static constexpr std::uint32_t kFirstPrefix = 1300000;
  static constexpr std::uint32_t kLastPrefix = 1999999;

  // Reads the archive bytes `file`. nullopt when they are not a ZIP archive
  // holding exactly one entry, the entry fails its ZIP CRC or is larger than
  // 64 MiB, the blob fails its own CRC-32, or any offset, index entry or
  // record of the blob is out of place; `error` then starts with `name`.
  static std::optional<MobilePrefixTable> parse(ByteView file, const std::string& name, std::string& error);
  // Maps `path` and parses it (errors name the path).
  static std::optional<MobilePrefixTable> load(const std::string& path, std::string& error);

  struct Entry {
    const City* city;          // never null
    std::string_view carrier;  // UTF-8 as the file writes it: "移动", "联通虚拟", "广电", "未知", ...
  };
  // The entry of a seven-digit prefix; nullopt for a prefix outside
  // kFirstPrefix..kLastPrefix or one the file does not hold. O(1).
  std::optional<Entry> find(std::uint32_t prefix) const;

  // Number of prefixes held (517,258 in the 2025-02 file).
  std::size_t record_count() const { return record_count_; }
  // The data version the blob's header gives (20250201).
  std::uint32_t version() const { return version_; }
  // The version as a date "YYYY-MM-DD"; the bare number when it is no date.
  const std::string& data_date() const { return data_date_; }

  // Every distinct city (province, city, postal code, area code), in the
  // order of their first record in the file.
  const std::vector<City>& cities() const { return cities_; }
  // The distinct carrier texts, indexed as carrier_index() gives.
  const std::vector<std::string>& carriers() const { return carriers_; }
  // Index into carriers() of a held prefix's carrier; -1 when not held.
  int carrier_index(std::uint32_t prefix) const;

 private:
  struct Record {
    std::uint16_t city;
    std::uint16_t carrier;
  };
  MobilePrefixTable() = default;

  std::vector<City> cities_;
  std::vector<std::string> carriers_;
  std::vector<Record> records_;
  std::vector<std::uint16_t> slots_;  // per prefix - kFirstPrefix: record index + 1, 0 = not held
  std::size_t record_count_ = 0;
  std::uint32_t version_ = 0;
  std::string data_date_;  // version_ as data_date() gives it
};

// National number prefixes (ASCII digits, 1 to 15 of them) with a UTF-8 text
// each: a libphonenumber geocoding or carrier file for country code 86.
class PrefixDescriptions {
 public:
  // Reads the BSON bytes `file`. nullopt when they are not one whole valid
  // BSON document (length field equal to the file size, valid UTF-8), when a
  // key is not 1-15 digits or a value is not a string; `error` then starts
  // with `name`.
  static std::optional<PrefixDescriptions> parse(ByteView file, const std::string& name, std::string& error);
  static std::optional<PrefixDescriptions> load(const std::string& path, std::string& error);

  // The text of the longest key that `digits` starts with and that has at
  // least `min_length` digits; nullopt when there is none or `digits` holds
  // anything but ASCII digits. Tries at most 15 lengths.
  std::optional<std::string_view> longest_prefix(std::string_view digits, std::size_t min_length = 1) const;
  // The text of exactly the key `digits`; nullopt when there is none.
  std::optional<std::string_view> exact(std::string_view digits) const;

  // Number of keys.
  std::size_t record_count() const { return keys_.size(); }
  // The distinct texts whose keys start with `first_digit`, each once.
  std::vector<std::string_view> texts_for_keys_starting(char first_digit) const;

 private:
  PrefixDescriptions() = default;
  static std::optional<std::uint64_t> key_of(std::string_view digits);

  std::unordered_map<std::uint64_t, std::uint32_t> keys_;  // packed key -> index into texts_
  std::vector<std::string> texts_;
  std::vector<std::uint16_t> first_digits_;  // per text: bit d set when a key starting with digit d has it
  std::size_t longest_key_ = 0;
};

}  // namespace chaxun::sites::phone
