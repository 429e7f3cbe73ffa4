// The IP location readers over arbitrary file bytes. The first byte picks the
// reader (0: ip2region.db, 1: qqwry.ipdb, modulo 2); the rest is the file,
// handed over as an in-memory file (memfd). A file is refused with an error
// naming it, or accepted; then look-ups (the ends of the address space, around
// the first index entries' starts, known IPv4 and IPv6 ranges) answer with
// pieces of the file or nothing, never read outside it.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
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
// file's first four bytes give: ip2region.db; none when `entry` is 0).
std::vector<std::uint32_t> ipv4_keys(std::string_view file, std::size_t entry) {
  std::vector<std::uint32_t> keys = {0u, 1u, 0x01020304u, 0x08080808u, 0x72727272u, 0x7FFFFFFFu, 0xFFFFFFFFu};
  const ByteView view(file);
  const auto first = view.u32le(0);
  for (std::size_t i = 0; first && entry > 0 && i < 4; ++i) {
    const auto start = view.u32le(*first + i * entry);
    if (!start) break;
    keys.insert(keys.end(), {*start - 1, *start, *start + 1});
  }
  return keys;
}

// IPv6 addresses for qqwry.ipdb (network order).
std::vector<std::array<std::uint8_t, 16>> ipv6_keys() {
  std::vector<std::array<std::uint8_t, 16>> keys(5);
  keys[1][15] = 1;                                  // ::1
  keys[2] = {0x24, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};  // 240e::1
  keys[3].fill(0xFF);
  keys[4] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 114, 114, 114, 114};  // ::ffff:114.114.114.114
  return keys;
}

// qqwry.ipdb: refused with an error naming it, or accepted with as many ranges
// as records at least; find() answers only where find_raw() does, and the raw
// record comes out of the file.
void check_ipdb(std::string_view file, const std::string& path) {
  std::string error;
  const auto reader = IpdbReader::open(path, error);
  if (!reader) {
    FUZZ_CHECK(error.rfind(path, 0) == 0);
    return;
  }
  FUZZ_CHECK(std::uint64_t{reader->ipv4_range_count()} + reader->ipv6_range_count() >= reader->record_count());
  FUZZ_CHECK(is_date(reader->data_date()));
  const auto check = [&](const auto& key) {
    const auto raw = reader->find_raw(key);
    if (reader->find(key)) FUZZ_CHECK(raw.has_value());
    if (raw) FUZZ_CHECK(from_file(*raw, file));
  };
  for (const std::uint32_t key : ipv4_keys(file, 0)) check(key);
  for (const auto& key : ipv6_keys()) check(key);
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
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const MemoryFile memory(file);
  if (data[0] % 2 == 0) {
    check_reader<Ip2RegionReader>(file, memory.path(), ipv4_keys(file, 12));
  } else {
    check_ipdb(file, memory.path());
  }
  return 0;
}
