// The checksum manifest of a data directory and the check of data files
// against it while they are loaded.
//
// scripts/data writes SHA256SUMS beside the data files in the format of
// sha256sum: one "HASH  NAME" line per installed file, NAME relative to the
// data directory. The service checks every data file a kind reads against it,
// on the bytes it actually loads (MappedFile::open calls check()), so a file
// is read once and what is verified is what is served.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/common/mapped_file.h"

namespace chaxun::sites {

inline constexpr std::string_view kManifestName = "SHA256SUMS";

// The SHA-256 of `bytes` as 64 lowercase hex digits.
std::string sha256_hex(std::string_view bytes);

// A parsed manifest: lowercase hex SHA-256 by file name.
using Manifest = std::map<std::string, std::string, std::less<>>;

// Parses sha256sum output: lines "HASH  NAME" or "HASH *NAME" (HASH 64 hex
// digits, either case), each ending in LF. nullopt, with `error` naming the
// line, for any other line (an empty one, a name that is empty, absolute,
// holds ".." or a backslash, a name listed twice). An empty text is an empty
// manifest.
std::optional<Manifest> parse_manifest(std::string_view text, std::string& error);

// While an object of this class exists, every file that MappedFile::open
// reads on the same thread from inside `data_dir` is checked against
// `manifest`: a file it lists must have the SHA-256 listed; a file it does not
// list is recorded as unlisted and loads. With no manifest (nullptr), files
// are only recorded. One at a time per thread; not copyable.
class DataVerification {
 public:
  DataVerification(std::string data_dir, const Manifest* manifest);
  ~DataVerification();
  DataVerification(const DataVerification&) = delete;
  DataVerification& operator=(const DataVerification&) = delete;

  // Names (relative to the data directory) of the files read so far that the
  // manifest lists and that matched it, and of those it does not list; each
  // name once, in the order first read.
  const std::vector<std::string>& verified() const { return verified_; }
  const std::vector<std::string>& unlisted() const { return unlisted_; }

  // For MappedFile::open: true when no verification is active on this
  // thread, `path` lies outside its data directory, or `bytes` match what the
  // manifest lists for it. False, with `error` naming `path` and both hashes,
  // on a mismatch.
  static bool check(const std::string& path, ByteView bytes, std::string& error);

 private:
  std::string data_dir_;
  const Manifest* manifest_;
  std::vector<std::string> verified_;
  std::vector<std::string> unlisted_;
  DataVerification* outer_;
};

}  // namespace chaxun::sites
