/*
 * Hashes bytes with OpenSSL, parses sha256sum-style manifests into a map from name to hash, and
 * checks loaded files against one. A DataVerification puts itself in a thread-local pointer when
 * constructed and puts back the previous one when destroyed, so objects on one thread nest as a
 * stack and the static check() always uses the innermost. check() turns a path into a name
 * relative to the data directory, then records the name as unlisted, or compares hashes and
 * records it as verified.
 */
#include "service/common/data_manifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "text/ascii.h"

namespace chaxun::sites {
namespace {

// The innermost live DataVerification on this thread, or null when there is none.
thread_local DataVerification* active_verification = nullptr;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// `path` relative to `dir`, "/"-separated; empty when it lies outside.
std::string name_inside(const std::string& dir, const std::string& path) {
  namespace fs = std::filesystem;
  // Works on the path text only, without touching the filesystem. With dir "/data",
  // "/data/x/../ip.db" gives "ip.db", while "/etc/x" gives "../etc/x", which the next lines
  // reject.
  const fs::path relative = fs::path(path).lexically_normal().lexically_relative(fs::path(dir).lexically_normal());
  if (relative.empty() || relative.is_absolute()) return {};
  const std::string name = relative.generic_string();
  if (name == "." || name == ".." || name.rfind("../", 0) == 0) return {};
  return name;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest only fails when OpenSSL cannot allocate; the empty result then
  // matches no manifest entry.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  // Two digits per byte, high nibble first; byte 0x3a gives "3a".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

std::optional<Manifest> parse_manifest(std::string_view text, std::string& error) {
  Manifest manifest;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto bad = [&](const std::string& why) {
      error = std::string(kManifestName) + " line " + std::to_string(line_number) + ": " + why;
      return std::nullopt;
    };
    // 67 bytes means 64 hex digits, the blank, the blank or '*', and a name of at least one byte.
    // An empty line fails here, and so does each one of two LFs in a row.
    if (line.size() < 67 || !std::all_of(line.begin(), line.begin() + 64, is_hex_digit) || line[64] != ' ' ||
        (line[65] != ' ' && line[65] != '*')) {
      return bad("expected a SHA-256 in hex, two blanks (or a blank and *) and a file name");
    }
    const std::string name(line.substr(66));
    // front() is safe because the length check leaves the name at least one byte long. Rejecting
    // '\r' also rejects a manifest with CRLF line ends.
    if (name.front() == '/' || name.find('\\') != std::string::npos || name.find('\r') != std::string::npos ||
        name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos ||
        (name.size() >= 3 && name.ends_with("/.."))) {
      return bad("the file name " + name + " is not a plain name inside the data directory");
    }
    std::string hash(line.substr(0, 64));
    // The hash is stored in lowercase so that it compares equal, as plain text, to sha256_hex's
    // output.
    std::transform(hash.begin(), hash.end(), hash.begin(), [](char c) { return ascii_lower(c); });
    if (!manifest.emplace(name, std::move(hash)).second) return bad(name + " is listed twice");
  }
  return manifest;
}

DataVerification::DataVerification(std::string data_dir, const Manifest* manifest)
    : data_dir_(std::move(data_dir)), manifest_(manifest), outer_(active_verification) {
  active_verification = this;
}

DataVerification::~DataVerification() { active_verification = outer_; }

bool DataVerification::check(const std::string& path, ByteView bytes, std::string& error) {
  DataVerification* self = active_verification;
  if (self == nullptr) return true;
  const std::string name = name_inside(self->data_dir_, path);
  if (name.empty()) return true;
  // The default iterator is only kept when there is no manifest, and the next line never
  // dereferences it then.
  const auto listed = self->manifest_ != nullptr ? self->manifest_->find(name) : Manifest::const_iterator{};
  if (self->manifest_ == nullptr || listed == self->manifest_->end()) {
    // A linear search keeps each name once, in the order it was first read.
    if (std::find(self->unlisted_.begin(), self->unlisted_.end(), name) == self->unlisted_.end()) {
      self->unlisted_.push_back(name);
    }
    return true;
  }
  const std::string actual =
      sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // A mismatch fails the load and leaves the name out of verified_.
  if (actual != listed->second) {
    error = path + ": SHA-256 " + actual + " differs from " + listed->second + " listed in " +
            std::string(kManifestName) + " (the file is damaged or not the one installed; scripts/data installs it"
            " again, --no-verify skips the check)";
    return false;
  }
  if (std::find(self->verified_.begin(), self->verified_.end(), name) == self->verified_.end()) {
    self->verified_.push_back(name);
  }
  return true;
}

}  // namespace chaxun::sites
