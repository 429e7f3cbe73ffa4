/*
 * Tests Router. Router::make builds it from Kinds and refuses routes it cannot serve. Its answer()
 * then matches requests by exact, undecoded method and path, hands HEAD to kinds as GET, produces
 * 404, 405 and 500 itself, and serves its own index page at "/". OneRouteKind exposes a single
 * chosen route with a UTF-8 report line, and echo_router wraps the EchoKind from fake_kinds.h.
 * Further tests check may_block, which asks the matched kind or a blocking_kind predicate, and
 * allowed_methods, the method list behind the Allow header.
 */
#include "service/server/router.h"

#include <gtest/gtest.h>

#include "tests/service/server/fake_kinds.h"

namespace chaxun::sites {
namespace {

// Carries one route chosen by the test. Its report line mixes a multibyte UTF-8 character with
// "<b>", so the index-page test can see both the conversion to GBK and the HTML escaping.
class OneRouteKind final : public Kind {
 public:
  explicit OneRouteKind(Route route) : route_(std::move(route)) {}
  std::vector<std::string> report() const override { return {"one: \xE4\xB8\xAD <b>"}; }  // 中 in UTF-8
  std::vector<Route> routes() const override { return {route_}; }
  Response answer(const Request&) const override { return text_response("one"); }

 private:
  Route route_;
};

// gtest's ASSERT_* macros can only be used in functions returning void, so a failed make is
// recorded here with EXPECT_TRUE.
Router echo_router() {
  std::string error;
  auto router = Router::make(test::echo_kinds(), error);
  EXPECT_TRUE(router) << error;
  return std::move(*router);
}

TEST(RouterTest, AnswersByMethodAndExactPath) {
  const Router router = echo_router();
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* comment;
  } cases[] = {
      {"GET", "/", 200, "the index page"},
      {"HEAD", "/", 200, "HEAD is answered as GET"},
      {"POST", "/", 405, "the index is GET only"},
      {"GET", "/echo", 200, "a kind's route"},
      {"HEAD", "/echo", 200, "HEAD reaches a GET route"},
      {"POST", "/echo", 200, "the same path with its POST route"},
      {"PUT", "/echo", 405, "a known path with a method it has no route for"},
      {"POST", "/page", 405, "a GET-only path"},
      {"GET", "/Echo", 404, "paths are case-sensitive"},
      {"GET", "/echo/", 404, "no prefix matching"},
      {"GET", "/%65cho", 404, "paths are compared undecoded"},
      {"GET", "", 404, "an empty path"},
      {"GET", "/throw", 500, "an exception from a kind"},
      {"GET", "/bad-status", 500, "a status outside 100..599"},
  };
  // Every answer, errors included, must carry a non-empty Content-Type. None may echo the "secret
  // detail" text that EchoKind throws on /throw.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const Response response = router.answer(Request{c.method, c.path, "", "", "127.0.0.1"});
    EXPECT_EQ(response.status, c.status);
    EXPECT_FALSE(response.content_type.empty());
    EXPECT_EQ(response.body.find("secret"), std::string::npos) << "the kind's error text stays inside";
  }
}

TEST(RouterTest, PassesTheRequestThroughUnchanged) {
  const Router router = echo_router();
  // The literal has 18 visible characters, so the explicit length of 19 also takes its terminating
  // zero byte. The query therefore ends in a NUL, just as the body holds one in "x\0y".
  const std::string query("a=%FF%00&b=\xB2\xE9+x&&=", 19);
  const Response response = router.answer(Request{"POST", "/echo", query, std::string("x\0y", 3), "::1"});
  // The body is compared byte for byte. Any decoding of "%FF", any trimming, or any stop at a zero
  // byte in the query or the body would make it differ.
  EXPECT_EQ(response.body,
            "method=POST\npath=/echo\nquery=" + query + "\nbody=" + std::string("x\0y", 3) + "\nremote=::1\n");
}

// A kind answers only the methods of its routes; HEAD must reach it as GET,
// or the client gets a 405 that the Allow header ("GET, HEAD") contradicts.
TEST(RouterTest, HeadReachesTheKindAsGet) {
  const Router router = echo_router();
  const Response head = router.answer(Request{"HEAD", "/echo", "q=1", "", "127.0.0.1"});
  const Response get = router.answer(Request{"GET", "/echo", "q=1", "", "127.0.0.1"});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, get.body);
  // The body must begin with "method=GET\n". This shows the kind saw the rewritten method, not
  // HEAD.
  EXPECT_EQ(head.body.rfind("method=GET\n", 0), 0u) << head.body;
}

// The router asks may_block only when a kind's route matches the method and path. Unknown paths, a
// method the path lacks, and the index page all give false, even with the "slow" query that the
// wrapped kind's rule would accept.
TEST(RouterTest, AsksTheKindWhetherAnAnswerMayBlock) {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(blocking_kind(std::make_unique<test::EchoKind>(),
                                [](const Request& request) { return request.raw_query == "slow"; }));
  kinds.push_back(std::make_unique<test::HeldKind>());
  std::string error;
  const auto router = Router::make(std::move(kinds), error);
  ASSERT_TRUE(router) << error;
  struct Case {
    const char* method;
    const char* path;
    const char* query;
    bool blocks;
    const char* comment;
  } cases[] = {
      {"GET", "/echo", "slow", true, "the wrapped kind's rule says yes"},
      {"GET", "/echo", "fast", false, "the rule says no"},
      {"HEAD", "/echo", "slow", true, "HEAD asks as GET"},
      {"GET", "/held", "", true, "a kind that says so itself"},
      {"GET", "/named", "", false, "another route of that kind"},
      {"POST", "/named", "", false, "a method the path does not take"},
      {"GET", "/", "slow", false, "the index page"},
      {"GET", "/nothing", "slow", false, "an unknown path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(router->may_block(Request{c.method, c.path, c.query, "", "127.0.0.1"}), c.blocks);
  }
  // A null kind passes through blocking_kind as null.
  EXPECT_EQ(blocking_kind(nullptr), nullptr);
}

// Methods come out as GET, HEAD, POST, with HEAD added wherever there is a GET. The index path
// gives "GET, HEAD", and an unknown path gives an empty string.
TEST(RouterTest, AllowedMethodsNameEveryRouteOfThePath) {
  const Router router = echo_router();
  EXPECT_EQ(router.allowed_methods("/echo"), "GET, HEAD, POST");
  EXPECT_EQ(router.allowed_methods("/page"), "GET, HEAD");
  EXPECT_EQ(router.allowed_methods("/"), "GET, HEAD");
  EXPECT_EQ(router.allowed_methods("/nothing"), "");
}

TEST(RouterTest, RefusesRoutesItCannotServe) {
  struct Case {
    Route second;
    const char* comment;
  } cases[] = {
      {{"GET", "/x"}, "the same method and path twice"},
      {{"PUT", "/y"}, "a method other than GET and POST"},
      {{"GET", "y"}, "a relative path"},
      {{"GET", "/"}, "the index page's path"},
  };
  // Each case pairs a valid GET /x with a second route. make must fail, and its error must name
  // the second route's path. In the duplicate case that path is "/x" itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::vector<std::unique_ptr<Kind>> kinds;
    kinds.push_back(std::make_unique<OneRouteKind>(Route{"GET", "/x"}));
    kinds.push_back(std::make_unique<OneRouteKind>(c.second));
    std::string error;
    EXPECT_FALSE(Router::make(std::move(kinds), error));
    EXPECT_NE(error.find(c.second.path), std::string::npos) << error;
  }
  std::vector<std::unique_ptr<Kind>> kinds;
  // A null kind pointer in the list is refused as well.
  kinds.push_back(nullptr);
  std::string error;
  EXPECT_FALSE(Router::make(std::move(kinds), error));
}

TEST(RouterTest, IndexPageListsRoutesAndReportInGbk) {
  std::vector<std::unique_ptr<Kind>> kinds;
  kinds.push_back(std::make_unique<OneRouteKind>(Route{"POST", "/post/Search.aspx"}));
  std::string error;
  const auto router = Router::make(std::move(kinds), error);
  ASSERT_TRUE(router);
  const Response page = router->answer(Request{"GET", "/", "", "", "127.0.0.1"});
  EXPECT_EQ(page.content_type, kPageContentType);
  EXPECT_NE(page.body.find("charset=gbk"), std::string::npos);
  EXPECT_NE(page.body.find("POST /post/Search.aspx"), std::string::npos);
  // The UTF-8 report line arrives in GBK, escaped.
  EXPECT_NE(page.body.find("one: \xD6\xD0 &lt;b&gt;"), std::string::npos);  // 中
  // report() keeps the kind's lines as given, in UTF-8 and unescaped. Only the index page converts
  // and escapes them.
  EXPECT_EQ(router->report(), std::vector<std::string>{"one: \xE4\xB8\xAD <b>"});
}

}  // namespace
}  // namespace chaxun::sites
