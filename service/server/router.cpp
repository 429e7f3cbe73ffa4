/*
 * Router::make checks each kind's routes into a path -> method -> kind map, appends the kinds'
 * report lines and then the notes, and renders the index page once. answer, may_block and
 * allowed_methods only read that map, so a made router needs no locking. blocking_kind wraps a
 * kind and changes only its may_block.
 */
#include "service/server/router.h"

#include <exception>
#include <optional>
#include <utility>

#include "encoding/lossy_text.h"
#include "service/common/responses.h"

namespace chaxun::sites {

std::optional<Router> Router::make(std::vector<std::unique_ptr<Kind>> kinds, std::string& error,
                                   std::vector<std::string> notes) {
  Router router;
  for (const auto& kind : kinds) {
    // A null kind fails the whole router, not just that kind.
    if (!kind) {
      error = "a lookup kind is missing";
      return std::nullopt;
    }
    for (const Route& route : kind->routes()) {
      const std::string name = route.method + " " + route.path;
      // For example, "PUT /x", "GET x" and "GET /" are all refused; "/" is left to the index page.
      if ((route.method != "GET" && route.method != "POST") || route.path.empty() || route.path[0] != '/' ||
          route.path == "/") {
        error = "route " + name + ": only GET and POST of an absolute path other than / can be served";
        return std::nullopt;
      }
      auto& methods = router.by_path_[route.path];
      // emplace reports false for a method and path already present, so a duplicate within one
      // kind is refused just like one across kinds.
      if (!methods.emplace(route.method, kind.get()).second) {
        error = "route " + name + " is claimed twice";
        return std::nullopt;
      }
    }
    for (std::string& line : kind->report()) router.report_.push_back(std::move(line));
  }
  for (std::string& note : notes) router.report_.push_back(std::move(note));
  // Only the unique_ptrs move, not the kinds, so the raw pointers stored in by_path_ stay valid,
  // including across later moves of the Router.
  router.kinds_ = std::move(kinds);
  // Built once here; answer() only copies it.
  router.index_page_ = index_page(router.routes(), router.report_);
  return router;
}

std::vector<Route> Router::routes() const {
  std::vector<Route> all;
  // std::map keeps paths and methods in byte order, which gives the sorted result without a sort
  // step.
  for (const auto& [path, methods] : by_path_) {
    for (const auto& entry : methods) all.push_back(Route{entry.first, path});
  }
  return all;
}

bool Router::may_block(const Request& request) const {
  const auto path = by_path_.find(request.path);
  if (path == by_path_.end()) return false;
  const bool head = request.method == "HEAD";
  // HEAD uses the GET entry, so a path that has only POST gives false for HEAD.
  const auto kind = path->second.find(head ? std::string("GET") : request.method);
  if (kind == path->second.end()) return false;
  try {
    if (!head) return kind->second->may_block(request);
    Request as_get = request;
    as_get.method = "GET";
    return kind->second->may_block(as_get);
  } catch (...) {
    return true;
  }
}

std::string Router::allowed_methods(const std::string& path) const {
  // "/" is never in by_path_ (make refuses it), so its methods are fixed here.
  if (path == "/") return "GET, HEAD";
  const auto found = by_path_.find(path);
  if (found == by_path_.end()) return {};
  std::string allow;
  for (const auto& entry : found->second) {
    if (!allow.empty()) allow += ", ";
    allow += entry.first;
    // A path with GET and POST gives "GET, HEAD, POST".
    if (entry.first == "GET") allow += ", HEAD";
  }
  return allow;
}

Response Router::answer(const Request& request) const {
  // HEAD is answered as the GET it stands for (the server leaves out the
  // body): a kind never sees HEAD.
  std::optional<Request> as_get;
  if (request.method == "HEAD") {
    as_get = request;
    as_get->method = "GET";
  }
  const Request& asked = as_get ? *as_get : request;
  // Because HEAD was mapped to GET above, HEAD "/" gets the page and POST "/" gets 405.
  if (asked.path == "/") {
    if (asked.method != "GET") return error_response(405, "405 Method Not Allowed");
    return Response{200, std::string(kPageContentType), index_page_};
  }
  const auto path = by_path_.find(asked.path);
  if (path == by_path_.end()) return error_response(404, "404 Not Found");
  const auto kind = path->second.find(asked.method);
  if (kind == path->second.end()) return error_response(405, "405 Method Not Allowed");
  try {
    Response response = kind->second->answer(asked);
    // A kind returning status 0 or 600 yields a plain 500 instead.
    if (response.status < 100 || response.status > 599) return error_response(500, "500 Internal Server Error");
    return response;
  } catch (...) {
    return error_response(500, "500 Internal Server Error");
  }
}

namespace {

class BlockingKind final : public Kind {
 public:
  BlockingKind(std::unique_ptr<Kind> inner, std::function<bool(const Request&)> when)
      : inner_(std::move(inner)), when_(std::move(when)) {}
  std::vector<std::string> report() const override { return inner_->report(); }
  std::vector<Route> routes() const override { return inner_->routes(); }
  Response answer(const Request& request) const override { return inner_->answer(request); }
  // An empty `when` means every request may block.
  bool may_block(const Request& request) const override { return !when_ || when_(request); }

 private:
  std::unique_ptr<Kind> inner_;
  std::function<bool(const Request&)> when_;
};

}  // namespace

std::unique_ptr<Kind> blocking_kind(std::unique_ptr<Kind> kind, std::function<bool(const Request&)> when) {
  if (!kind) return nullptr;
  return std::make_unique<BlockingKind>(std::move(kind), std::move(when));
}

std::string index_page(const std::vector<Route>& routes, const std::vector<std::string>& report) {
  std::string body;
  body += "<h1>chaxun-sites</h1>\r\n<p>\xB1\xBE\xB5\xD8\xB2\xE9\xD1\xAF\xB7\xFE\xCE\xF1"  // 本地查询服务
          "\xA3\xAC\xCA\xFD\xBE\xDD\xC0\xB4\xD7\xD4\xB9\xAB\xBF\xAA\xCA\xFD\xBE\xDD"          // ，数据来自公开数据
          "\xA1\xA3</p>\r\n";                                                                  // 。
  body += "<h2>\xC2\xB7\xD3\xC9</h2>\r\n<ul>\r\n";  // 路由
  body += "<li>GET /</li>\r\n";
  for (const Route& route : routes) {
    body += "<li>" + html_escape(route.method) + " " + html_escape(route.path) + "</li>\r\n";
  }
  body += "</ul>\r\n<h2>\xCA\xFD\xBE\xDD</h2>\r\n<ul>\r\n";  // 数据
  // Converted before escaping, so escaping works on the GBK bytes the page carries.
  for (const std::string& line : report) body += "<li>" + html_escape(utf8_to_gbk_lossy(line)) + "</li>\r\n";
  body += "</ul>";
  // Only the body is kept; answer() supplies the page content type itself.
  return html_page("chaxun-sites", body).body;
}

}  // namespace chaxun::sites
