#include "lookups/page_source.h"

#include "net/fetch.h"

namespace chaxun {

namespace {

// The fetch's event pump: the view's own.
EventPump pump_of(LookupView& view) {
  return [&view] { view.process_events(); };
}

class NetworkPages final : public PageSource {
 public:
  Text get(std::string_view url, LookupView& view) override { return fetch_page_text(url, pump_of(view)); }
  Bytes post(std::string_view url, std::string_view body, LookupView& view) override {
    Text headers;
    return fetch_page(url, "POST", "", headers, body, pump_of(view));
  }
};

}  // namespace

PageSource& network_pages() {
  // Never destroyed: workers may still fetch while the process ends.
  static NetworkPages* const pages = new NetworkPages;
  return *pages;
}

}  // namespace chaxun
