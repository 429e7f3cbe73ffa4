// Routing of chaxun-sites: which kind answers which method and path, the
// answers the server gives itself (index page, 404, 405), and the boundary
// that turns a kind's failure into a plain 500. Pure: request in, response
// out; no sockets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/common/kind.h"

namespace chaxun::sites {

class Router {
 public:
  // A router over `kinds`, which it owns from then on. nullopt, with `error`
  // naming the route, when two kinds claim the same method and path or a
  // route is not a GET or POST of an absolute path other than "/" (the index
  // page's). `notes` are report lines of the server's own (how the data
  // was verified), listed after the kinds' lines.
  static std::optional<Router> make(std::vector<std::unique_ptr<Kind>> kinds, std::string& error,
                                    std::vector<std::string> notes = {});

  Router(Router&&) noexcept = default;
  Router& operator=(Router&&) noexcept = default;

  // The answer to `request`. Never throws:
  //   - GET (or HEAD) "/": the index page (code page 936) listing the routes
  //     and the data report;
  //   - a route's method and path (HEAD counts as GET, and the kind is asked
  //     with method "GET"): the kind's answer; an
  //     exception from the kind, or a status outside 100..599, becomes a plain
  //     500 that names neither;
  //   - a known path with another method: 405; any other path: 404.
  // Paths are compared byte for byte, undecoded and case-sensitive.
  Response answer(const Request& request) const;

  // True when the kind `request` goes to says its answer may block (HEAD
  // asked as GET; a kind that throws counts as yes); false for the index
  // page, unknown paths and methods.
  bool may_block(const Request& request) const;

  // The methods a known path accepts, as an Allow header value ("GET, HEAD",
  // "POST"); empty for an unknown path.
  std::string allowed_methods(const std::string& path) const;

  // Every kind's report lines, in the order the kinds were given, as they
  // were when the router was made.
  const std::vector<std::string>& report() const { return report_; }
  // Every route, sorted by path then method.
  std::vector<Route> routes() const;

 private:
  Router() = default;

  std::vector<std::unique_ptr<Kind>> kinds_;
  std::map<std::string, std::map<std::string, const Kind*>> by_path_;  // path -> method -> kind
  std::vector<std::string> report_;
  std::string index_page_;
};

// `kind`, saying that its answer to a request may block when `when` says so
// (every request when `when` is empty); nullptr stays nullptr. For a kind
// that waits on the network and does not say so itself.
std::unique_ptr<Kind> blocking_kind(std::unique_ptr<Kind> kind, std::function<bool(const Request&)> when = {});

// The index page's bytes (a whole GBK HTML page): the service's name, each
// route as "METHOD path", and the report lines, all HTML-escaped. Report
// lines are UTF-8 (they come from the data files) and are converted.
std::string index_page(const std::vector<Route>& routes, const std::vector<std::string>& report);

}  // namespace chaxun::sites
