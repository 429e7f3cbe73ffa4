/*
 * Builds the phone kind and answers its routes. load_phone_kind reads up to three optional tables
 * from the data directory and hands them to a PhoneKind, which keeps them in a PhoneDirectory. For
 * each GET request, answer dispatches on the path to the directory's mobile or area_code lookup
 * and passes the result to the HTML, text or JSON renderers of phone_pages. report gives one line
 * per table, with its counts or "not installed".
 */
#include "service/phone/phone_kind.h"

#include <exception>
#include <optional>
#include <utility>

#include "lookups/site_contract.h"
#include "service/common/form.h"
#include "service/common/responses.h"
#include "service/phone/phone_answers.h"
#include "service/phone/phone_pages.h"

namespace chaxun::sites {
namespace {

// Paths and query fields of the JSON routes; the HTML and text routes take theirs from the site
// contract.
constexpr std::string_view kMobileApiPath = "/api/mobile";
constexpr std::string_view kAreaCodeApiPath = "/api/area-code";
constexpr std::string_view kMobileApiField = "number";
constexpr std::string_view kAreaCodeApiField = "code";

class PhoneKind final : public Kind {
 public:
  PhoneKind(std::optional<phone::MobilePrefixTable> prefixes, std::optional<phone::PrefixDescriptions> geocodes,
            std::optional<phone::PrefixDescriptions> carriers)
      : directory_(std::move(prefixes), std::move(geocodes), std::move(carriers)) {}

  std::vector<std::string> report() const override {
    std::vector<std::string> lines;
    if (const auto* table = directory_.prefixes())
      lines.push_back(std::string(phone::kPrefixFile) + ": " + std::to_string(table->record_count()) +
                      " mobile prefixes, " + std::to_string(table->cities().size()) + " cities, data " +
                      table->data_date());
    else
      lines.push_back(std::string(phone::kPrefixFile) + ": not installed");
    // Used for the geocode and carrier tables, which share a type; a null table means its file was
    // absent at load.
    const auto describe = [&](std::string_view file, const phone::PrefixDescriptions* table, std::string_view what) {
      if (table)
        lines.push_back(std::string(file) + ": " + std::to_string(table->record_count()) + " " + std::string(what) +
                        ", " + std::string(phone::kLibphonenumberSource) + " (" +
                        std::string(phone::kLibphonenumberDate) + ")");
      else
        lines.push_back(std::string(file) + ": not installed");
    };
    describe(phone::kGeocodeFile, directory_.geocodes(), "place prefixes");
    describe(phone::kCarrierFile, directory_.carriers(), "carrier prefixes");
    return lines;
  }

  std::vector<Route> routes() const override {
    return {{"GET", std::string(site::kMobilePath)},
            {"GET", std::string(site::kAreaCodePath)},
            {"GET", std::string(kMobileApiPath)},
            {"GET", std::string(kAreaCodeApiPath)}};
  }

  // Any std::exception thrown by a lookup or a renderer becomes a 500 instead of leaving the kind;
  // other thrown types are not caught here.
  Response answer(const Request& request) const override {
    try {
      return answer_or_throw(request);
    } catch (const std::exception&) {
      return error_response(500, "internal error");
    }
  }

 private:
  Response answer_or_throw(const Request& request) const {
    if (request.method != "GET") return error_response(405, "method not allowed");
    if (request.path == site::kMobilePath) {
      const auto action = form_value(request.raw_query, site::kActionField);
      // The action may be absent; when present it must be the mobile action, otherwise the answer
      // is 400.
      if (action && *action != site::kMobileAction) return error_response(400, "unknown action");
      const auto number = form_value(request.raw_query, site::kMobileField);
      // Only this route rejects a missing field. A present but empty value still goes to the
      // lookup.
      if (!number) return error_response(400, "missing mobile");
      // The raw byte length of the value as received goes along, so mobile_page can choose the
      // page for short queries.
      return phone::mobile_page(directory_.mobile(*number), number->size());
    }
    if (request.path == site::kAreaCodePath) {
      // A missing title is passed on as an empty string, leaving its answer to the directory; both
      // API routes below do the same.
      return phone::area_code_text(directory_.area_code(form_value(request.raw_query, site::kAreaCodeField).value_or("")));
    }
    if (request.path == kMobileApiPath)
      return phone::mobile_json(directory_.mobile(form_value(request.raw_query, kMobileApiField).value_or("")));
    if (request.path == kAreaCodeApiPath)
      return phone::area_code_json(directory_.area_code(form_value(request.raw_query, kAreaCodeApiField).value_or("")));
    return error_response(404, "not found");
  }

  phone::PhoneDirectory directory_;
};

// Loads `file` from `data_dir` with `load` when it exists. False (with
// `error`) only for a file that exists and does not read.
template <typename Table>
bool load_optional(const std::string& data_dir, std::string_view file, std::optional<Table>& table,
                   std::string& error) {
  const std::string path = data_dir + "/" + std::string(file);
  // An absent file leaves the optional empty and counts as success, so the kind runs without that
  // table.
  if (!file_exists(path)) return true;
  // Table::load signals failure by an empty optional and fills error, which is passed up to the
  // caller.
  table = Table::load(path, error);
  return table.has_value();
}

}  // namespace

std::unique_ptr<Kind> load_phone_kind(const std::string& data_dir, std::string& error) {
  std::optional<phone::MobilePrefixTable> prefixes;
  std::optional<phone::PrefixDescriptions> geocodes;
  std::optional<phone::PrefixDescriptions> carriers;
  // The || chain stops at the first file that exists but fails, so error names only that file and
  // later files are not tried.
  if (!load_optional(data_dir, phone::kPrefixFile, prefixes, error) ||
      !load_optional(data_dir, phone::kGeocodeFile, geocodes, error) ||
      !load_optional(data_dir, phone::kCarrierFile, carriers, error))
    return nullptr;
  return std::make_unique<PhoneKind>(std::move(prefixes), std::move(geocodes), std::move(carriers));
}

}  // namespace chaxun::sites
