#include "service/postal/postal_kind.h"

namespace chaxun::sites {
namespace {

// Placeholder until the kind is built: serves no route.
class PlaceholderKind final : public Kind {
 public:
  std::vector<std::string> report() const override { return {"postal: not built yet"}; }
  std::vector<Route> routes() const override { return {}; }
  Response answer(const Request&) const override { return {404, std::string(kTextContentType), "not found"}; }
};

}  // namespace

std::unique_ptr<Kind> load_postal_kind(const std::string&, std::string&) { return std::make_unique<PlaceholderKind>(); }

}  // namespace chaxun::sites
