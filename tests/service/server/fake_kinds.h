// A lookup kind for the server tests: fixed routes whose answers show what
// the kind was given.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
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

// GET /held   may block: answers only once release() was called
// GET /named  the kind's name, which its report also gives
class HeldKind final : public Kind {
 public:
  explicit HeldKind(std::string name = "held") : name_(std::move(name)) {}
  std::vector<std::string> report() const override { return {"named " + name_}; }
  std::vector<Route> routes() const override { return {{"GET", "/held"}, {"GET", "/named"}}; }
  bool may_block(const Request& request) const override { return request.path == "/held"; }
  Response answer(const Request& request) const override {
    if (request.path == "/named") return text_response(name_);
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return text_response("released");
  }
  // Waits until `count` requests for /held are being answered.
  void wait_for_held(int count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }
  void release() const {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int waiting_ = 0;
  mutable bool released_ = false;
};

inline std::vector<std::unique_ptr<Kind>> echo_kinds() {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::make_unique<EchoKind>());
  return kinds;
}

}  // namespace chaxun::sites::test
