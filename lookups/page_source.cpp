#include "lookups/page_source.h"

#include "lookups/no_destructor.h"
#include "net/fetch.h"

namespace chaxun {

namespace {

class NetworkPages final : public PageSource {
 public:
  Text get(std::string_view url) override { return fetch_page_text(url); }
  Bytes post(std::string_view url, std::string_view body) override {
    Text headers;
    return fetch_page(url, "POST", "", headers, body);
  }
};

}  // namespace

PageSource& network_pages() {
  static NoDestructor<NetworkPages> pages;
  return pages.get();
}

}  // namespace chaxun
