/*
 * Binds the postal lookups to the server as one Kind that owns the loaded postal codes and the
 * optional region codes. It reports how the load went and serves three routes. Each route turns
 * its input into UTF-8 words with postal_words, asks answer_postal, and renders the answer as a
 * GBK page or as JSON. load_postal_kind builds the Kind. A missing postal file still gives a Kind
 * that answers that the data is missing, while a file that fails to load gives nullptr with error
 * set.
 */
#include "service/postal/postal_kind.h"

#include <optional>

#include "encoding/lossy_text.h"
#include "lookups/site_contract.h"
#include "service/common/form.h"
#include "service/common/mapped_file.h"
#include "service/common/responses.h"
#include "service/postal/postal_page.h"

namespace chaxun::sites {
namespace {

constexpr std::string_view kApiPath = "/api/postal";
constexpr std::string_view kFileName = "region-zip.csv";
constexpr std::string_view kRegionFileName = "areacodes.csv";
constexpr std::string_view kTitle = "\xD3\xCA\xB1\xE0\xB2\xE9\xD1\xAF";  // 邮编查询

class PostalKind final : public Kind {
 public:
  PostalKind(std::optional<PostalCodes> codes, std::shared_ptr<const RegionCodes> regions)
      : codes_(std::move(codes)), regions_(std::move(regions)) {}

  std::vector<std::string> report() const override {
    if (!codes_) return {std::string(kFileName) + ": not installed (postal lookups answer that the data is missing)"};
    using Dropped = DroppedRow::Kind;
    // One counter per DroppedRow::Kind, indexed by the enum's integer value. The four slots match
    // its four values.
    std::size_t count[4] = {};
    std::string listed;
    for (const DroppedRow& d : codes_->dropped()) {
      ++count[static_cast<int>(d.kind)];
      // Duplicates are counted but not listed, so the second report line names only malformed,
      // administrative and out-of-range rows.
      if (d.kind == Dropped::kDuplicate) continue;
      listed += (listed.empty() ? "" : "; ") + std::string("row ") + std::to_string(d.row) + ": " + d.reason;
    }
    const auto n = [&](Dropped kind) { return std::to_string(count[static_cast<int>(kind)]); };
    std::vector<std::string> lines = {
        std::string(kFileName) + ": " + std::to_string(codes_->places().size()) + " county-level postal codes, 2019 (" +
        std::to_string(codes_->rows_read()) + " rows read; " + n(Dropped::kMalformed) + " dropped as malformed, " +
        n(Dropped::kOutsideProvince) + " outside their province's postal range, " + n(Dropped::kAdministrativeCode) +
        " administrative codes, " + n(Dropped::kDuplicate) + " duplicates)" +
        (regions_ ? "; renamed places through areacodes.csv" : "")};
    if (!listed.empty()) lines.push_back(std::string(kFileName) + " dropped: " + listed);
    return lines;
  }

  std::vector<Route> routes() const override {
    return {{"GET", std::string(site::kPostalSearchPath)},
            {"POST", std::string(site::kPostalFormPath)},
            {"GET", std::string(kApiPath)}};
  }

  Response answer(const Request& request) const override {
    try {
      // A null codes pointer passed on to answer_postal is how the answer learns the data is not
      // installed.
      const PostalCodes* codes = codes_ ? &*codes_ : nullptr;
      const RegionCodes* regions = regions_.get();
      if (request.method == "GET" && request.path == site::kPostalSearchPath) {
        // The search page is in code page 936, so the area value is decoded from GBK before the
        // words are split.
        const auto area = form_value(request.raw_query, site::kPostalAreaField).value_or("");
        const auto a = answer_postal(postal_words(gbk_to_utf8_lossy(area)), codes, regions, false);
        return html_page(kTitle, postal_search_body(a));
      }
      if (request.method == "POST" && request.path == site::kPostalFormPath) {
        // The city field always says 辖县 and names nothing.
        std::string text;
        // A blank after each field keeps words of adjacent fields apart. postal_words drops the
        // empty word left by the trailing blank.
        for (std::string_view field : {site::kRegionField, site::kCountyField, site::kAddressField}) {
          text += gbk_to_utf8_lossy(form_value(request.body, field).value_or("")) + " ";
        }
        // true asks for every county of a named city, the list page's rows.
        const auto a = answer_postal(postal_words(text), codes, regions, true);
        return html_page(kTitle, postal_list_body(a));
      }
      if (request.method == "GET" && request.path == kApiPath) {
        const auto q = form_value(request.raw_query, "q").value_or("");
        // The JSON route takes q as UTF-8 when it is valid UTF-8, and otherwise reads it as GBK.
        const auto a = answer_postal(postal_words(is_utf8(q) ? q : gbk_to_utf8_lossy(q)), codes, regions, true);
        std::string json;
        write_postal_json(a, json);
        return json_body_response(std::move(json));
      }
      return error_response(404, "not found");
    } catch (...) {
      return error_response(500, "internal error");
    }
  }

 private:
  std::optional<PostalCodes> codes_;
  std::shared_ptr<const RegionCodes> regions_;  // nullptr when not installed
};

}  // namespace

std::unique_ptr<Kind> load_postal_kind(const std::string& data_dir, std::string& error) {
  std::optional<PostalCodes> codes;
  std::shared_ptr<const RegionCodes> regions;
  const std::string path = data_dir + "/" + std::string(kFileName);
  // A missing postal file is not an error: the Kind is built without data.
  if (!file_exists(path)) return std::make_unique<PostalKind>(std::nullopt, nullptr);
  // The region codes first: the cleaning tells administrative codes by them.
  const std::string region_path = data_dir + "/" + std::string(kRegionFileName);
  // The region codes load first because the cleaning uses them to drop administrative codes. A
  // region file that exists but fails to load fails the whole kind.
  if (file_exists(region_path)) {
    regions = RegionCodes::load_shared(region_path, error);
    if (!regions) return nullptr;
  }
  codes = PostalCodes::load(path, error, regions.get());
  if (!codes) return nullptr;
  return std::make_unique<PostalKind>(std::move(codes), std::move(regions));
}

}  // namespace chaxun::sites
