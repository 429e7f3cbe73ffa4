// Helpers of the phone kind's tests: a scratch directory, writers of small
// phone2region archives and BSON documents, and the real data directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace chaxun::sites::phone::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/name and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// A phone2region blob: the header (CRC-32 of the rest, version, the three
// offsets), the records ("province|city|postal|area|carrier", UTF-8), the block
// index and the prefix index. `entries` (prefix, record number) in ascending
// prefix order.
std::string make_blob(const std::vector<std::string>& records,
                      const std::vector<std::pair<std::uint32_t, int>>& entries, std::uint32_t version = 20250201);
// Writes the blob's CRC-32 into its first four bytes again (after an edit).
void reseal_blob(std::string& blob);
// A ZIP archive (bytes) holding `entries` (name, content), stored or deflated.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = true);

// One BSON document of string fields (key, UTF-8 value).
std::string make_bson(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace chaxun::sites::phone::testing
