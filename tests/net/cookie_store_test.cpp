// The rules of the cookie store, on a store of the test's own; no sockets.
#include "net/cookie_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "net/http_layer.h"
#include "tests/net/net_testing.h"

namespace chaxun::http {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class CookieStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { global_init(); }
  CookieStore store;
};

TEST_F(CookieStoreTest, CookiesNeedAHostAndANameAndStayOneLine) {
  struct Case {
    const char* rule;
    const char* url;
    const char* name;
    std::string_view data;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"name and value with attributes", "http://127.0.0.1", "a", "1; path=/", true},
      // Port and path of the URL play no part.
      {"URL with port and path", "http://127.0.0.1:9/x/y", "b", "2", true},
      // Without a name the data is the whole cookie.
      {"whole cookie as data", "http://127.0.0.1", "", "c=3", true},
      // The host of the URL wins over a domain the data names.
      {"foreign domain", "http://127.0.0.1", "d", "4; domain=elsewhere.example", true},
      {"no scheme", "127.0.0.1", "e", "5", true},
      // The store holds no nameless cookie, and must not make one of the
      // attributes either.
      {"no name, no =", "http://127.0.0.1", "", "flag; domain=127.0.0.1", false},
      {"empty name before =", "http://127.0.0.1", "", "=5; domain=127.0.0.1", false},
      {"blank name before =", "http://127.0.0.1", "", " =5", false},
      {"no host", "http://", "f", "6", false},
      {"host with user name", "http://u@127.0.0.1", "g", "7", false},
      // A line break would end the line early, a zero byte cut it before the
      // domain.
      {"line break in data", "http://127.0.0.1", "h", "8\r\nSet-Cookie: x=1", false},
      {"zero byte in data", "http://127.0.0.1", "i", std::string_view("8\0; domain=elsewhere.example", 28), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(store.set(c.url, c.name, c.data), c.stored);
  }
  EXPECT_THAT(net_test::cookie_names(store.lines()), UnorderedElementsAre("a", "b", "c", "d", "e"));
  // Every cookie is bound to the host it was set for (and its subdomains).
  for (const std::string& line : store.lines()) {
    EXPECT_THAT(line, ::testing::AnyOf(::testing::StartsWith("127.0.0.1\t"), ::testing::StartsWith(".127.0.0.1\t")));
  }
}

TEST_F(CookieStoreTest, LaterCookieOfTheSameNameReplacesTheEarlier) {
  ASSERT_TRUE(store.set("http://h", "k", "1"));
  ASSERT_TRUE(store.set("http://h", "k", "2"));
  ASSERT_EQ(store.lines().size(), 1u);
  EXPECT_THAT(store.lines().front(), ::testing::EndsWith("\tk\t2"));
}

TEST_F(CookieStoreTest, StoresAreSeparate) {
  CookieStore other;
  ASSERT_TRUE(store.set("http://h", "only", "here"));
  EXPECT_THAT(other.lines(), IsEmpty());
  EXPECT_THAT(net_test::cookie_names(store.lines()), ElementsAre("only"));
}

}  // namespace
}  // namespace chaxun::http
