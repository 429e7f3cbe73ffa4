// The three IP location readers over arbitrary file bytes. The first byte
// picks the reader (0: ip2region.db, 1: qqwry.dat, 2: ipv6wry.db, modulo 3);
// the rest is the file, handed over as an in-memory file (memfd). A file is
// refused with an error naming it, or accepted; then look-ups at the ends of
// the address space and around the first index entries' starts answer with
// pieces of the file or nothing, never read outside it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "service/common/mapped_file.h"
#include "service/ip/ip_data.h"

using namespace chaxun;
using namespace chaxun::sites;

namespace {

// An in-memory file holding `bytes`, reachable by path; closed at the end.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("fuzz-ip-data", MFD_CLOEXEC)) {
    FUZZ_CHECK(fd_ >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A text a reader returns comes out of the file (the mapping is not poisoned,
// so a read past its end would go unseen by AddressSanitizer inside the last
// page: the text would then hold bytes the file does not).
bool from_file(std::string_view text, std::string_view file) { return file.find(text) != std::string_view::npos; }
bool from_file(const WryTexts& texts, std::string_view file) {
  return from_file(texts.place, file) && from_file(texts.area, file);
}

bool is_date(const std::string& date) {
  if (date.empty()) return true;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (date[i] < '0' || date[i] > '9') return false;
  }
  return true;
}

// IPv4 addresses to look up: the ends of the address space and around the
// starts of the first index entries (`entry` bytes each, from the offset the
// file's first four bytes give: ip2region.db, qqwry.dat).
std::vector<std::uint32_t> ipv4_keys(std::string_view file, std::size_t entry) {
  std::vector<std::uint32_t> keys = {0u, 1u, 0x08080808u, 0x7FFFFFFFu, 0xFFFFFFFFu};
  const ByteView view(file);
  const auto first = view.u32le(0);
  for (std::size_t i = 0; first && i < 4; ++i) {
    const auto start = view.u32le(*first + i * entry);
    if (!start) break;
    keys.insert(keys.end(), {*start - 1, *start, *start + 1});
  }
  return keys;
}

// The same for ipv6wry.db: upper 64 bits of addresses.
std::vector<std::uint64_t> ipv6_keys(std::string_view file) {
  std::vector<std::uint64_t> keys = {0, 1, 0x2400000000000000, 0x240E000000000000, ~std::uint64_t{0}};
  const ByteView view(file);
  const auto width = view.u8(6);
  const auto index = view.u64le(16);
  for (std::size_t i = 0; width && index && *index <= file.size() && i < 4; ++i) {
    const auto high = view.u64le(*index + i * (8 + *width));
    if (!high) break;
    keys.insert(keys.end(), {*high - 1, *high});
  }
  return keys;
}

// Opens the file with Reader: refused with an error naming it, or accepted
// with at least one range and a plausible date; then each key is answered by
// find() exactly when find_raw() answers, with texts out of the file.
template <typename Reader, typename Key>
void check_reader(std::string_view file, const std::string& path, const std::vector<Key>& keys) {
  std::string error;
  const auto reader = Reader::open(path, error);
  if (!reader) {
    FUZZ_CHECK(error.rfind(path, 0) == 0);
    return;
  }
  FUZZ_CHECK(reader->record_count() >= 1);
  FUZZ_CHECK(is_date(reader->data_date()));
  for (const Key key : keys) {
    const auto raw = reader->find_raw(key);
    FUZZ_CHECK(raw.has_value() == reader->find(key).has_value());
    if (raw) FUZZ_CHECK(from_file(*raw, file));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 3;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const MemoryFile memory(file);
  switch (which) {
    case 0: check_reader<Ip2RegionReader>(file, memory.path(), ipv4_keys(file, 12)); break;
    case 1: check_reader<QqwryReader>(file, memory.path(), ipv4_keys(file, 7)); break;
    default: check_reader<Ipv6WryReader>(file, memory.path(), ipv6_keys(file)); break;
  }
  return 0;
}
