// HTTP(S) transfers of the updater over libcurl: the registry's documents and
// the package tarballs. Only http and https, redirects followed (at most 5),
// a connection must be made within 30 s and a transfer that receives nothing
// for 60 s is abandoned; an error status (404, 500) is a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace chaxun::data {

// The body of `url`, at most `max_bytes` (a longer one fails). nullopt, with
// `error` saying what went wrong and naming the URL, on any failure.
std::optional<std::string> fetch_text(const std::string& url, std::int64_t max_bytes, std::string& error);

// Downloads `url` into the new file `path` (created; it must not exist), at
// most `max_bytes`, synced to disk, and gives the SHA-512 of its bytes in
// `sha512`. False on any failure, the network's, an incomplete transfer or the
// disk's (a full disk included), with `error` saying which; the caller removes
// the partial file.
bool download_file(const std::string& url, const std::string& path, std::int64_t max_bytes, std::string& sha512,
                   std::string& error);

}  // namespace chaxun::data
