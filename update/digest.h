// SHA-256 and SHA-512 over OpenSSL's EVP interface, fed piece by piece.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chaxun::data {

class Digest {
 public:
  enum class Kind { kSha256, kSha512 };
  explicit Digest(Kind kind);  // throws std::runtime_error when OpenSSL cannot set it up
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void update(std::string_view bytes);
  // The digest's bytes; the object takes no more input afterwards.
  std::string finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Lower-case hex and standard base64 (with padding) of bytes.
std::string hex_text(std::string_view bytes);
std::string base64_text(std::string_view bytes);

// The lower-case hex SHA-256 of a file's bytes; nullopt, with `error` naming
// the file, when it cannot be read.
std::optional<std::string> file_sha256(const std::string& path, std::string& error);

}  // namespace chaxun::data
