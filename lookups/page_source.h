// Where the lookups get their pages: the network, or whatever a test supplies.
#pragma once

#include <string_view>

#include "lookups/lookup_view.h"
#include "text/text.h"

namespace chaxun {

class PageSource {
 public:
  virtual ~PageSource() = default;
  // The body of a GET for `url` as a text (up to its first zero byte); empty
  // when the request failed. `view` is the view of the asking lookup: a
  // source that waits for the page lets its events be handled meanwhile
  // (view.process_events()).
  virtual Text get(std::string_view url, LookupView& view) = 0;
  // The body of a POST of the form-encoded `body` to `url`, zero bytes
  // included, whatever the request's fate. `view` as for get().
  virtual Bytes post(std::string_view url, std::string_view body, LookupView& view) = 0;
};

// The network: get() is fetch_page_text; post() is fetch_page with the method
// "POST", no proxy and an empty header text (the fetch adds its default lines,
// the form content type and the length); both with view.process_events() as
// the fetch's event pump. Stateless and thread-safe.
PageSource& network_pages();

}  // namespace chaxun
