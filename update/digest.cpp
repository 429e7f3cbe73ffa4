/*
 * Wraps OpenSSL's EVP digest context in Digest, which is fed in pieces and returns raw bytes. It
 * also gives hex and base64 text forms of bytes, and a whole-file SHA-256 that streams the file
 * through a Digest.
 */
#include "update/digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "text/ascii.h"

namespace chaxun::data {

// Keeps the OpenSSL type out of the header; the unique_ptr frees the context with EVP_MD_CTX_free.
struct Digest::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Digest::Digest(Kind kind) : context_(std::make_unique<Context>()) {
  const EVP_MD* md = kind == Kind::kSha256 ? EVP_sha256() : EVP_sha512();
  // EVP_MD_CTX_new may return null, so that is checked before initialising.
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), md, nullptr) != 1) {
    throw std::runtime_error("OpenSSL could not set up a digest");
  }
}

Digest::~Digest() = default;

void Digest::update(std::string_view bytes) { EVP_DigestUpdate(context_->ctx.get(), bytes.data(), bytes.size()); }

std::string Digest::finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx.get(), out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}

// Writes two characters per byte, high nibble first, so the text is twice as long as the input.
std::string hex_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += ascii_lower(kHexDigits[b >> 4]);
    text += ascii_lower(kHexDigits[b & 0xF]);
  }
  return text;
}

std::string base64_text(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters for every started 3 bytes, plus a terminating NUL. For
  // example, 5 bytes need 4*2+1 = 9 characters; the call returns 8, and the resize drops the NUL.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::string> file_sha256(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  Digest digest(Digest::Kind::kSha256);
  std::vector<char> buffer(1 << 16);
  // The last short read still hashes its gcount bytes. Reaching end of file stops the loop without
  // being an error; only bad() counts as one.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) {
    error = path + ": read error";
    return std::nullopt;
  }
  return hex_text(digest.finish());
}

}  // namespace chaxun::data
