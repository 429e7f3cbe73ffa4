// The service's request handling: Router::answer over the four kinds loaded
// once from CHAXUN_DATA_DIR (the source tree's data/ when unset), with domain
// names resolved from a fixed table instead of the network, on arbitrary
// requests (method, path, query, body and peer split from the input).
// Properties: the status is an HTTP status; the lookup pages and the index
// answer in code page 936; JSON bodies parse; HEAD is answered as GET; an
// unknown path is 404.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "lookups/site_contract.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"
#include "service/server/router.h"

using namespace chaxun;
using namespace chaxun::sites;

namespace {

const Router* router = nullptr;
std::vector<std::string> paths;  // "/" and every route's path

// Names ending in ".cn" resolve to an IPv4 address, in ".v6" to an IPv6 one;
// "slow.example" times out; anything else does not exist.
Resolution table_resolver(const std::string& name) {
  if (name.ends_with(".cn")) return {Resolution::Status::kResolved, "1.2.4.8"};
  if (name.ends_with(".v6")) return {Resolution::Status::kResolved, "240e::1"};
  if (name == "slow.example") return {Resolution::Status::kTimedOut, ""};
  return {Resolution::Status::kNotFound, ""};
}

// The paths of the pages the lookup program reads: code page 936.
bool is_lookup_page(const std::string& path) {
  for (std::string_view page : {site::kAddressEchoPath, site::kAreaCodePath, site::kMobilePath, site::kIpPath,
                                site::kIdCardPath, site::kPostalSearchPath, site::kPostalFormPath}) {
    if (path == page) return true;
  }
  return path == "/";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* env = std::getenv("CHAXUN_DATA_DIR");
  const std::string dir = env != nullptr && *env != '\0' ? env : CHAXUN_FUZZ_DEFAULT_DATA_DIR;
  std::vector<std::unique_ptr<Kind>> kinds;
  std::string error;
  kinds.push_back(load_phone_kind(dir, error));
  kinds.push_back(load_ip_kind(dir, table_resolver, error));
  kinds.push_back(load_id_card_kind(dir, error));
  kinds.push_back(load_postal_kind(dir, error));
  for (const auto& kind : kinds) {
    if (!kind) {
      std::fprintf(stderr, "fuzz_router: %s\n", error.c_str());
      std::abort();
    }
  }
  auto made = Router::make(std::move(kinds), error);
  if (!made) {
    std::fprintf(stderr, "fuzz_router: %s\n", error.c_str());
    std::abort();
  }
  router = new Router(std::move(*made));
  std::fprintf(stderr, "fuzz_router: data from %s\n", dir.c_str());
  for (const std::string& line : router->report()) std::fprintf(stderr, "  %s\n", line.c_str());
  paths.push_back("/");
  for (const Route& route : router->routes()) paths.push_back(route.path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Request request;
  static const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT", ""};
  request.method = in.ConsumeBool() ? kMethods[in.ConsumeIntegralInRange<std::size_t>(0, 4)]
                                    : in.ConsumeRandomLengthString(8);
  request.path = in.ConsumeBool() ? paths[in.ConsumeIntegralInRange<std::size_t>(0, paths.size() - 1)]
                                  : in.ConsumeRandomLengthString(64);
  static const char* const kPeers[] = {"127.0.0.1", "::1", "10.1.2.3", ""};
  request.remote_address = kPeers[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
  request.raw_query = in.ConsumeRandomLengthString(1024);
  request.body = in.ConsumeRemainingBytesAsString();

  const Response response = router->answer(request);
  FUZZ_CHECK(response.status >= 100 && response.status <= 599);
  FUZZ_CHECK(!response.content_type.empty());
  if (response.content_type == kJsonContentType) FUZZ_CHECK(nlohmann::json::accept(response.body));
  if (response.status == 200 && is_lookup_page(request.path)) {
    FUZZ_CHECK(response.content_type.ends_with("charset=gbk"));
  }
  if (router->allowed_methods(request.path).empty()) FUZZ_CHECK(response.status == 404);

  if (request.method == "GET" || request.method == "HEAD") {
    Request other = request;
    other.method = request.method == "GET" ? "HEAD" : "GET";
    const Response twin = router->answer(other);
    FUZZ_CHECK(twin.status == response.status && twin.content_type == response.content_type &&
               twin.body == response.body);
  }
  return 0;
}
