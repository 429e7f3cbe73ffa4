/*
 * Serves IP look-ups over HTTP. load_ip_kind loads the IP data from a directory and pairs it with
 * a resolver in an IpKind. The page route and the JSON route both read the query field and run
 * answer_ip once, then differ only in how they render the answer. The echo route answers with the
 * caller's own address as text.
 */
#include "service/ip/ip_kind.h"

#include <utility>

#include "lookups/site_contract.h"
#include "service/common/form.h"
#include "service/common/responses.h"
#include "service/ip/ip_page.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kJsonPath = "/api/ip";

class IpKind final : public Kind {
 public:
  IpKind(IpData data, Resolver resolver) : data_(std::move(data)), resolver_(std::move(resolver)) {}

  std::vector<std::string> report() const override { return ip_data_report(data_); }

  std::vector<Route> routes() const override {
    return {{"GET", std::string(site::kIpPath)},
            {"GET", std::string(site::kAddressEchoPath)},
            {"GET", std::string(kJsonPath)}};
  }

  // An absent query field becomes an empty query, so answer_ip still runs and reports the empty
  // outcome. Any exception thrown while answering becomes a 500 response instead of leaving the
  // handler.
  Response answer(const Request& request) const override {
    try {
      if (request.method != "GET") return error_response(405, "method not allowed");
      if (request.path == site::kIpPath || request.path == kJsonPath) {
        const std::string query = form_value(request.raw_query, site::kIpField).value_or(std::string());
        const IpAnswer answer = answer_ip(query, data_, resolver_);
        return request.path == kJsonPath ? ip_json(answer) : ip_page(answer);
      }
      if (request.path == site::kAddressEchoPath) {
        return text_response(own_address(request.remote_address, interface_addresses()));
      }
      return error_response(404, "not found");
    } catch (...) {
      return error_response(500, "internal error");
    }
  }

 private:
  IpData data_;
  Resolver resolver_;
};

}  // namespace

std::unique_ptr<Kind> load_ip_kind(const std::string& data_dir, std::string& error) {
  // Uses the system resolver; the overload below takes any Resolver.
  return load_ip_kind(data_dir, system_resolver(), error);
}

std::unique_ptr<Kind> load_ip_kind(const std::string& data_dir, Resolver resolver, std::string& error) {
  auto data = load_ip_data(data_dir, error);
  // On failure the error text is left as load_ip_data set it, and no kind is made.
  if (!data) return nullptr;
  return std::make_unique<IpKind>(std::move(*data), std::move(resolver));
}

}  // namespace chaxun::sites
