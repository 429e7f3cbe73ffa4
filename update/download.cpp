/*
 * Runs every HTTP transfer through one libcurl helper whose write callback feeds a Sink.
 * fetch_text points the sink at a string; download_file points it at a new file's descriptor and a
 * SHA-512 Digest. The callback enforces the byte limit. The helper turns curl's result into one
 * error message, preferring a disk error, then the size limit, then curl's own text.
 */
#include "update/download.h"

#include <curl/curl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "update/digest.h"
#include "update/files.h"

namespace chaxun::data {

namespace {

// Shared by transfer and receive: set text, or set fd with path and digest, and leave the other
// fields null or -1.
struct Sink {
  std::int64_t max_bytes = 0;
  std::int64_t received = 0;
  bool too_long = false;
  std::string* text = nullptr;  // fetch_text
  int fd = -1;                  // download_file
  const std::string* path = nullptr;
  Digest* digest = nullptr;
  std::string write_error;
};

extern "C" std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  sink->received += static_cast<std::int64_t>(n);
  // The running total is checked before any byte is kept. With max_bytes 100, a chunk that brings
  // the total to 120 is dropped whole, and returning 0 makes curl abort the transfer.
  if (sink->received > sink->max_bytes) {
    sink->too_long = true;
    return 0;
  }
  const std::string_view bytes(data, n);
  if (sink->text != nullptr) sink->text->append(bytes);
  if (sink->digest != nullptr) sink->digest->update(bytes);
  // A failed write also returns 0, and write_error then holds the disk's reason.
  if (sink->fd >= 0 && !write_all(sink->fd, bytes, *sink->path, sink->write_error)) return 0;
  return n;
}

bool transfer(const std::string& url, Sink& sink, std::string& error) {
  static std::once_flag once;
  // Global initialisation runs once per process, before the first handle is made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    error = "cannot set up an HTTP transfer";
    return false;
  }
  char curl_error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // NOSIGNAL keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "chaxun-data/" CHAXUN_VERSION);
  // Lets curl refuse a body whose announced size is already too large, before any of it arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max_bytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return true;
  if (!sink.write_error.empty()) {
    error = sink.write_error;
  } else if (sink.too_long || code == CURLE_FILESIZE_EXCEEDED) {
    error = url + ": larger than " + std::to_string(sink.max_bytes) + " bytes; not taken";
  } else {
    error = url + ": " + (curl_error[0] != '\0' ? std::string(curl_error) : std::string(curl_easy_strerror(code)));
  }
  return false;
}

}  // namespace

std::optional<std::string> fetch_text(const std::string& url, std::int64_t max_bytes, std::string& error) {
  std::string text;
  Sink sink;
  sink.max_bytes = max_bytes;
  sink.text = &text;
  if (!transfer(url, sink, error)) return std::nullopt;
  return text;
}

bool download_file(const std::string& url, const std::string& path, std::int64_t max_bytes, std::string& sha512,
                   std::string& error) {
  // create_new_file uses O_EXCL, so an existing file at path fails here before any network
  // traffic.
  UniqueFd fd = create_new_file(path, error);
  if (!fd) return false;
  Digest digest(Digest::Kind::kSha512);
  Sink sink;
  sink.max_bytes = max_bytes;
  sink.fd = fd.get();
  sink.path = &path;
  sink.digest = &digest;
  if (!transfer(url, sink, error)) return false;
  if (::fsync(fd.get()) != 0) {
    error = path + ": cannot sync the download to disk";
    return false;
  }
  sha512 = digest.finish();
  return true;
}

}  // namespace chaxun::data
