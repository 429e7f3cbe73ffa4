/*
 * Provides the ID card kind. load_id_card_kind looks for areacodes.csv in the data directory and
 * builds an IdCardKind holding shared region codes, or null when the file is absent. answer serves
 * two GET routes: the HTML page, which reads the contract's form field, and the JSON API, which
 * reads `id`. Both compute the answer against today's UTC date with the same codes. report
 * describes the loaded data or states that it is missing.
 */
#include "service/idcard/idcard_kind.h"

#include <chrono>
#include <memory>

#include "lookups/site_contract.h"
#include "service/common/form.h"
#include "service/common/mapped_file.h"
#include "service/common/responses.h"
#include "service/idcard/id_card_page.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kApiPath = "/api/idcard";
constexpr std::string_view kFileName = "areacodes.csv";
constexpr std::string_view kTitle = "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB\xB2\xE9\xD1\xAF";  // 身份证号码查询

// Flooring system_clock to whole days gives the UTC calendar day, not the local one.
CivilDate today() {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

class IdCardKind final : public Kind {
 public:
  explicit IdCardKind(std::shared_ptr<const RegionCodes> codes) : codes_(std::move(codes)) {}

  std::vector<std::string> report() const override {
    // A missing data file is not an error: the kind still serves, without naming places.
    if (!codes_) return {std::string(kFileName) + ": not installed (ID card places of issue are not named)"};
    return {std::string(kFileName) + ": " + std::to_string(codes_->record_count()) + " region records, " +
            std::to_string(codes_->code_count()) + " codes, 1981-" + std::to_string(codes_->last_year())};
  }

  std::vector<Route> routes() const override {
    // Only GET on these two paths is answered; anything else that reaches answer gets 404.
    return {{"GET", std::string(site::kIdCardPath)}, {"GET", std::string(kApiPath)}};
  }

  Response answer(const Request& request) const override {
    try {
      const RegionCodes* codes = codes_.get();
      if (request.method == "GET" && request.path == site::kIdCardPath) {
        // A missing field counts as an empty number, which still gets a full answer page.
        const auto number = form_value(request.raw_query, site::kIdCardField).value_or("");
        return html_page(kTitle, id_card_page_body(answer_id_card(number, codes, today())));
      }
      if (request.method == "GET" && request.path == kApiPath) {
        const auto number = form_value(request.raw_query, "id").value_or("");
        std::string json;
        write_id_card_json(answer_id_card(number, codes, today()), codes, json);
        return json_body_response(std::move(json));
      }
      return error_response(404, "not found");
    } catch (...) {
      return error_response(500, "internal error");
    }
  }

 private:
  std::shared_ptr<const RegionCodes> codes_;  // nullptr when not installed
};

}  // namespace

std::unique_ptr<Kind> load_id_card_kind(const std::string& data_dir, std::string& error) {
  const std::string path = data_dir + "/" + std::string(kFileName);
  // No file gives a working kind without codes; a file that fails to load gives nullptr, with
  // error filled by the loader.
  if (!file_exists(path)) return std::make_unique<IdCardKind>(nullptr);
  auto codes = RegionCodes::load_shared(path, error);
  if (!codes) return nullptr;
  return std::make_unique<IdCardKind>(std::move(codes));
}

}  // namespace chaxun::sites
