/*
 * Builds the phone kind's test inputs as byte strings: scratch directories, a checksummed prefix
 * table, zip archives and BSON documents. ScratchDir makes a temporary directory and deletes it
 * with its contents when it goes out of scope; make_zip writes through libzip into one and reads
 * the file back before it is removed. make_blob lays out a header, records, a block index and
 * entries, then reseal_blob stamps the checksum. Every integer is written little-endian through
 * put_u32.
 */
#include "tests/service/phone/phone_test_support.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace chaxun::sites::phone::testing {
namespace {

// Overwrites four existing bytes at `at`, low byte first; the string must already hold them.
void put_u32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void append_u32(std::string& out, std::uint32_t value) {
  out.append(4, '\0');
  put_u32(out, out.size() - 4, value);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "chaxun-phone-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so `pattern` then holds the created path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Errors are ignored so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
  const std::string path = path_ + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string make_blob(const std::vector<std::string>& records,
                      const std::vector<std::pair<std::uint32_t, int>>& entries, std::uint32_t version) {
  constexpr std::uint32_t kBlocks = 2735;
  std::string blob(20, '\0');
  std::vector<std::uint32_t> record_offsets;
  for (const std::string& record : records) {
    record_offsets.push_back(static_cast<std::uint32_t>(blob.size()));
    blob += static_cast<char>(record.size());
    blob += record;
  }
  // Each of the 2736 index slots holds the offset of the first entry whose prefix lies in that
  // 256-prefix block or later. The last slot marks the end of the final block. Entries must be
  // sorted and at least 1300000, e.g. 1391234 falls in block 91234 / 256 = 356.
  const auto block_index = static_cast<std::uint32_t>(blob.size());
  const std::uint32_t entry_index = block_index + 4 * (kBlocks + 1);
  std::size_t next = 0;
  for (std::uint32_t block = 0; block <= kBlocks; ++block) {
    while (next < entries.size() && (entries[next].first - 1300000) / 256 < block) ++next;
    append_u32(blob, entry_index + 5 * static_cast<std::uint32_t>(next));
  }
  for (const auto& [prefix, record] : entries) {
    // Each entry is 5 bytes: the prefix's position within its block (1391234 gives 91234 & 0xFF =
    // 98), then its record's offset.
    blob += static_cast<char>((prefix - 1300000) & 0xFF);
    append_u32(blob, record_offsets[static_cast<std::size_t>(record)]);
  }
  put_u32(blob, 4, version);
  put_u32(blob, 8, 20);
  put_u32(blob, 12, block_index);
  put_u32(blob, 16, entry_index);
  reseal_blob(blob);
  return blob;
}

// Covers every byte after the first four, so call it again after editing a blob by hand.
void reseal_blob(std::string& blob) {
  const auto* bytes = reinterpret_cast<const Bytef*>(blob.data());
  put_u32(blob, 0, static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes + 4, blob.size() - 4)));
}

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate) {
  const ScratchDir dir;
  const std::string path = dir.path() + "/archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : entries) {
    // The buffer is not copied or freed by libzip here; `entries` outlives zip_close, which reads
    // it.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  return read_file(path);
}

// Only string elements (type 0x02). The value length counts its trailing zero, and the total goes
// at offset 0: {"10","x"} gives 4 + 10 + 1 = 15 bytes.
std::string make_bson(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string document(4, '\0');
  for (const auto& [key, value] : fields) {
    document += '\x02';
    document += key;
    document += '\0';
    append_u32(document, static_cast<std::uint32_t>(value.size() + 1));
    document += value;
    document += '\0';
  }
  document += '\0';
  put_u32(document, 0, static_cast<std::uint32_t>(document.size()));
  return document;
}

}  // namespace chaxun::sites::phone::testing
