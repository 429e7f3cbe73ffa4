// chaxun-query and the JSON API of chaxun-sites answer the same queries with
// the same JSON: the router is built from the kinds in-process, as the
// service builds it, and asked without sockets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "query/engine.h"
#include "service/common/kind.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"
#include "service/server/router.h"
#include "tests/support/real_data.h"

namespace chaxun::query {
namespace {

TEST(ApiCompareTest, SameJsonAsTheApi) {
  const std::string data =
      test::real_data_dir({"qqwry.ipdb", "ip2region.db", "phone2region.zdb", "areacodes.csv", "region-zip.csv"});
  if (data.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR with the data is not set";
  std::string error;
  std::vector<std::unique_ptr<sites::Kind>> kinds;
  kinds.push_back(sites::load_phone_kind(data, error));
  kinds.push_back(sites::load_ip_kind(data, sites::Resolver([](const std::string&) { return sites::Resolution{}; }),
                                      error));
  kinds.push_back(sites::load_id_card_kind(data, error));
  kinds.push_back(sites::load_postal_kind(data, error));
  for (const auto& kind : kinds) ASSERT_TRUE(kind) << error;
  auto router = sites::Router::make(std::move(kinds), error);
  ASSERT_TRUE(router) << error;
  const Engine engine(data, false);

  struct Case {
    const char* query;
    const char* route;  // path and field, the query appended percent-encoded
    const char* comment;
  } cases[] = {
      {"13912345678", "/api/mobile?number=", "a found mobile number"},
      {"1700000", "/api/mobile?number=", "a prefix"},
      {"0519", "/api/area-code?code=", "an area code"},
      {"114.114.114.114", "/api/ip?ip=", "public IPv4 with a second reading"},
      {"192.168.1.1", "/api/ip?ip=", "a private address"},
      {"2001:da8::1", "/api/ip?ip=", "IPv6"},
      {"110101199003071233", "/api/idcard?id=", "a valid ID number"},
      {"110101199003071234", "/api/idcard?id=", "a wrong check character"},
      {"100000", "/api/postal?q=", "a postal code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const std::string target = std::string(c.route) + c.query;
    const std::size_t q = target.find('?');
    const sites::Response api =
        router->answer(sites::Request{"GET", target.substr(0, q), target.substr(q + 1), "", "127.0.0.1"});
    const QueryKind kind = detect_kind(c.query);
    const Answer ours = engine.answer(kind, c.query);
    EXPECT_EQ(nlohmann::json::parse(ours.json), nlohmann::json::parse(api.body)) << ours.json << "\n" << api.body;
    EXPECT_EQ(ours.ok, api.status == 200 && ours.error.empty());
  }
}

}  // namespace
}  // namespace chaxun::query
