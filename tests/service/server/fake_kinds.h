// A lookup kind for the server tests: fixed routes whose answers show what
// the kind was given.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/common/kind.h"
#include "service/common/responses.h"

namespace chaxun::sites::test {

// GET /echo       the request's fields as plain text, one "name=value" a line
// POST /echo      the same
// GET /page       a GBK page
// GET /api/json   a JSON answer
// GET /throw      throws
// GET /bad-status answers status 0
class EchoKind final : public Kind {
 public:
  std::vector<std::string> report() const override { return {"echo: 3 records"}; }
  std::vector<Route> routes() const override {
    return {{"GET", "/echo"}, {"POST", "/echo"}, {"GET", "/page"}, {"GET", "/api/json"}, {"GET", "/throw"},
            {"GET", "/bad-status"}};
  }
  Response answer(const Request& request) const override {
    if (request.path == "/page") return html_page("t", "\xD6\xD0\xB9\xFA");  // 中国
    if (request.path == "/api/json") return json_response({{"ok", true}});
    if (request.path == "/throw") throw std::runtime_error("secret detail");
    if (request.path == "/bad-status") return Response{0, std::string(kTextContentType), "x"};
    return text_response("method=" + request.method + "\npath=" + request.path + "\nquery=" + request.raw_query +
                         "\nbody=" + request.body + "\nremote=" + request.remote_address + "\n");
  }
};

inline std::vector<std::unique_ptr<Kind>> echo_kinds() {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::make_unique<EchoKind>());
  return kinds;
}

}  // namespace chaxun::sites::test
