// Internal to chaxun_net's sources: one owner type per kind of curl handle.
// Includes curl; never included by a header that other libraries see.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace chaxun::http {

// Frees a curl handle with its own cleanup function.
template <auto Cleanup>
struct CurlDeleter {
  template <typename T>
  void operator()(T* handle) const {
    Cleanup(handle);
  }
};
using EasyHandle = std::unique_ptr<CURL, CurlDeleter<curl_easy_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter<curl_slist_free_all>>;

}  // namespace chaxun::http
