// The adapter between chaxun-query and the lookup kinds of chaxun-sites.
// It loads each kind's data with the kind's own readers and answers with the
// kind's own functions; summaries are built from the typed answers, and the
// JSON is the kind's /api serializer, so both programs write the same fields.
#include "query/engine.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "encoding/lossy_text.h"
#include "service/common/mapped_file.h"
#include "service/common/typed_number.h"
#include "service/idcard/id_card_answer.h"
#include "service/idcard/region_codes.h"
#include "service/ip/ip_answer.h"
#include "service/phone/phone_answers.h"
#include "service/phone/phone_json.h"
#include "service/postal/postal_codes.h"
#include "service/postal/postal_answer.h"

namespace chaxun::query {
namespace {

namespace s = chaxun::sites;

// Named in the missing-data messages as the way to install the data.
constexpr std::string_view kInstallCommand = "scripts/data";
constexpr std::size_t kJsonReserve = 1024;
constexpr std::string_view kRegionFile = "areacodes.csv";
constexpr std::string_view kPostalFile = "region-zip.csv";
// These names are only checked so that a missing file is reported; load_ip_data reads the
// directory itself.
constexpr std::array<std::string_view, 2> kIpFiles = {"qqwry.ipdb", "ip2region.db"};

// The current date in UTC, because system_clock counts Unix time. It is taken once, when the
// Engine is made, and used for every ID card answer.
s::CivilDate today() {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// `error`, or "no answer" when the answer names no reason.
std::string error_or(std::string_view error) { return error.empty() ? std::string("no answer") : std::string(error); }

// Empty parts are skipped, so separators never double: joining "江苏", "" and "南京" gives "江苏 南京".
void join(std::string& out, std::string_view part, std::string_view separator = " ") {
  if (part.empty()) return;
  if (!out.empty()) out += separator;
  out += part;
}

}  // namespace

// Holds everything the const Engine changes. Each kind's data loads on its first query under its
// own once_flag, so concurrent queries load it once and data for kinds never asked about is never
// read. mutex guards only messages, failed and dir_reported.
struct Engine::Data {
  std::string dir;
  bool resolve = false;
  s::CivilDate today;
  s::Resolver resolver;

  std::once_flag phone_once, ip_once, regions_once, postal_once;
  std::unique_ptr<s::phone::PhoneDirectory> phone;
  std::optional<s::IpData> ip;
  std::shared_ptr<const s::RegionCodes> regions;
  std::optional<s::PostalCodes> postal;

  mutable std::mutex mutex;
  std::vector<std::string> messages;
  bool failed = false;
  bool dir_reported = false;

  std::string path(std::string_view file) const { return dir + "/" + std::string(file); }

  // failure is false for a file that is not installed: the file is reported, but data_failed stays
  // false. A file that is present and does not load is a failure.
  void note(std::string message, bool failure) {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
    failed = failed || failure;
  }

  // True when `file` is there; otherwise says so once.
  bool present(std::string_view file) {
    // Called only inside the loaders' call_once, so each file is reported at most once. A missing
    // directory is reported once for all files, ahead of the file's own message.
    const std::string p = path(file);
    if (s::file_exists(p)) return true;
    {
      std::lock_guard lock(mutex);
      if (!dir_reported && !s::file_exists(dir)) {
        dir_reported = true;
        messages.push_back("the data directory " + dir + " does not exist (" + std::string(kInstallCommand) +
                           " installs the data there when run with CHAXUN_DATA_DIR=" + dir + ")");
      }
    }
    note(p + " is not installed (" + std::string(kInstallCommand) + " installs it)", false);
    return false;
  }

  const s::phone::PhoneDirectory& phone_directory() {
    std::call_once(phone_once, [&] {
      std::string error;
      // table is a std::optional<T> and is replaced by T::load's result. A file that is missing or
      // fails to load leaves its table empty, and the directory is built from whatever did load.
      const auto load = [&](std::string_view file, auto& table) {
        if (!present(file)) return;
        table = std::remove_reference_t<decltype(table)>::value_type::load(path(file), error);
        if (!table) note(error, true);
      };
      std::optional<s::phone::MobilePrefixTable> prefixes;
      std::optional<s::phone::PrefixDescriptions> geocodes;
      std::optional<s::phone::PrefixDescriptions> carriers;
      load(s::phone::kPrefixFile, prefixes);
      load(s::phone::kGeocodeFile, geocodes);
      load(s::phone::kCarrierFile, carriers);
      phone = std::make_unique<s::phone::PhoneDirectory>(std::move(prefixes), std::move(geocodes), std::move(carriers));
    });
    return *phone;
  }

  const s::IpData& ip_data() {
    std::call_once(ip_once, [&] {
      for (const std::string_view file : kIpFiles) present(file);
      std::string error;
      ip = s::load_ip_data(dir, error);
      // On a load failure an empty IpData is put in place, so the returned reference is always
      // valid and queries get what empty data answers.
      if (!ip) {
        note(error, true);
        ip.emplace();
      }
    });
    return *ip;
  }

  // nullptr when the file is missing or did not load; callers pass the pointer on to the answer
  // functions as it is.
  const s::RegionCodes* region_codes() {
    std::call_once(regions_once, [&] {
      if (!present(kRegionFile)) return;
      std::string error;
      regions = s::RegionCodes::load_shared(path(kRegionFile), error);
      if (!regions) note(error, true);
    });
    return regions.get();
  }

  const s::PostalCodes* postal_codes() {
    std::call_once(postal_once, [&] {
      if (!present(kPostalFile)) return;
      std::string error;
      postal = s::PostalCodes::load(path(kPostalFile), error);
      if (!postal) note(error, true);
    });
    return postal ? &*postal : nullptr;
  }
};

namespace {

std::string mobile_summary(const s::phone::MobileAnswer& a) {
  std::string out = a.place;
  join(out, a.card_type);
  return out;
}

// For a resolved domain, the address it resolved to comes first. A range other than kPublic is
// named by ip_range_name in place of a location. A public address found in the data lists country,
// province, city and ISP, with empty parts skipped.
std::string ip_summary(const s::IpAnswer& a) {
  std::string out;
  if (!a.domain.empty()) out = a.address;
  if (a.range != s::IpRange::kPublic) {
    join(out, s::ip_range_name(a.range));
  } else if (a.main && a.main->found) {
    const s::IpLocation& l = a.main->location;
    for (const std::string_view part : {l.country, l.province, l.city, l.isp}) join(out, part);
  }
  return out;
}

std::string id_summary(const s::IdCardAnswer& a) {
  std::string out = a.sex;
  if (a.id.birth) {
    char date[16];
    // The birth date is printed as YYYY-MM-DD: year 1990, month 3, day 7 gives "1990-03-07".
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", a.id.birth->year, a.id.birth->month, a.id.birth->day);
    join(out, date);
  }
  join(out, a.issue_place);
  return out;
}

// A number counts as answered only with no problems and the region data installed, so a
// well-formed number goes unanswered while areacodes.csv is missing.
bool id_valid(const s::IdCardAnswer& a) { return a.problems.empty() && a.data_installed; }

}  // namespace

Engine::Engine(std::string data_dir, bool resolve) : data_(std::make_unique<Data>()) {
  data_->dir = std::move(data_dir);
  data_->resolve = resolve;
  data_->today = today();
  // Without --resolve the resolver stays default-constructed.
  if (resolve) data_->resolver = s::system_resolver();
}

Engine::~Engine() = default;

// Declared const, but it loads data and records messages through data_, whose pointee is not
// const. with_summary false only skips building the summary; ok, error and json are set either
// way. An exception becomes an "internal error" answer with no summary.
Answer Engine::answer(QueryKind kind, std::string_view query, bool with_summary) const {
  Answer out;
  out.kind = kind;
  // Room for the largest usual answer object, so that writing it does not
  // grow the string step by step.
  out.json.reserve(kJsonReserve);
  try {
    Data& d = *data_;
    switch (kind) {
      case QueryKind::kEmpty:
        out.error = "empty line: nothing to look up";
        break;
      case QueryKind::kUnknown:
        out.error = "not a mobile number, area code, IP address, domain, ID card number, postal code or place name "
                    "(--kind says which it is)";
        break;
      case QueryKind::kMobile: {
        const auto a = d.phone_directory().mobile(s::number_as_typed(query));
        s::phone::write_mobile_json(a, out.json);
        out.ok = a.outcome == s::phone::MobileAnswer::Outcome::kFound;
        if (out.ok) {
          if (with_summary) out.summary = mobile_summary(a);
        } else if (a.outcome == s::phone::MobileAnswer::Outcome::kNotInData) {
          out.error = "the number's range is not in the data (" + a.card_type + ")";
        } else {
          out.error = error_or(s::phone::mobile_error(a));
        }
        break;
      }
      case QueryKind::kAreaCode: {
        const auto a = d.phone_directory().area_code(query);
        s::phone::write_area_code_json(a, out.json);
        using Outcome = s::phone::AreaCodeAnswer::Outcome;
        if (a.outcome == Outcome::kFound) {
          out.ok = true;
          if (with_summary) {
            // Several places for one code are joined with a full-width semicolon. When none of
            // them yields a name, the geocode text stands in.
            for (const auto& place : a.places) join(out.summary, s::phone::place_name(place.province, place.city), "；");
            if (out.summary.empty()) out.summary = a.geocode;
          }
        } else if (a.outcome == Outcome::kMobile && a.mobile.outcome == s::phone::MobileAnswer::Outcome::kFound) {
          out.ok = true;
          if (with_summary) out.summary = mobile_summary(a.mobile);
        } else {
          out.error = error_or(a.outcome == Outcome::kMobile ? s::phone::mobile_error(a.mobile)
                                                             : s::phone::area_code_error(a));
        }
        break;
      }
      case QueryKind::kIp:
      case QueryKind::kDomain: {
        const s::IpQuery parsed = s::parse_ip_query(query);
        // The parse decides: a query given as an IP that parses as a domain is reported as a
        // domain.
        if (parsed.type == s::IpQuery::Type::kDomain) out.kind = QueryKind::kDomain;
        // Without --resolve a domain is not looked up at all, so its json stays empty.
        if (parsed.type == s::IpQuery::Type::kDomain && !d.resolve) {
          out.error = "domain names are looked up only with --resolve";
          break;
        }
        const s::IpAnswer a = s::answer_ip(query, parsed, d.ip_data(), d.resolver);
        s::write_ip_json(a, out.json);
        const std::string_view error = s::ip_error(a);
        out.ok = error.empty();
        if (out.ok) {
          if (with_summary) out.summary = ip_summary(a);
        } else {
          out.error = std::string(error);
        }
        break;
      }
      case QueryKind::kIdCard: {
        const s::RegionCodes* codes = d.region_codes();
        const auto a = s::answer_id_card(s::number_as_typed(query), codes, d.today);
        s::write_id_card_json(a, codes, out.json);
        out.ok = id_valid(a);
        if (out.ok) {
          if (with_summary) out.summary = id_summary(a);
        } else if (!a.data_installed) {
          out.error = std::string(kRegionFile) + " is not installed";
        } else {
          for (const std::string& problem : a.problems) join(out.error, problem, "；");
        }
        break;
      }
      case QueryKind::kPostal: {
        const s::PostalCodes* codes = d.postal_codes();
        // Region codes are loaded only when postal codes are, so a missing postal file does not
        // also load or report areacodes.csv.
        const s::RegionCodes* regions = codes != nullptr ? d.region_codes() : nullptr;
        // Bytes that are not valid UTF-8 are read as GBK and converted lossily before the words
        // are split.
        const std::string text = is_utf8(query) ? std::string(query) : gbk_to_utf8_lossy(query);
        const auto a = s::answer_postal(s::postal_words(text), codes, regions, true);
        s::write_postal_json(a, out.json);
        out.ok = a.shape == s::PostalAnswer::Shape::kFound || a.shape == s::PostalAnswer::Shape::kStreetLevel;
        // The rows become the summary when found and the error otherwise, so an unanswered query
        // still shows its rows. A found answer with no summary wanted needs none.
        if (out.ok && !with_summary) break;
        std::string rows;
        for (const std::string& row : s::postal_rows(a)) join(rows, row, "；");
        (out.ok ? out.summary : out.error) = rows.empty() ? std::string("no answer") : rows;
        break;
      }
    }
  } catch (const std::exception& e) {
    out.ok = false;
    out.summary.clear();
    out.error = std::string("internal error: ") + e.what();
  }
  return out;
}

// Gives the annotate scanner's bracket text. Only an address reading of an IP token, a found
// mobile number or a valid ID card number gives text. Anything else, including an exception,
// returns an empty string, and the token is then copied without a bracket.
std::string Engine::token_answer(TokenKind kind, std::string_view token) const {
  try {
    Data& d = *data_;
    switch (kind) {
      case TokenKind::kIp: {
        // The bracket shows the main reading only: no second reading is made.
        const s::IpAnswer a =
            s::answer_ip(token, s::parse_ip_query(token), d.ip_data(), d.resolver, s::IpReadings::kMainOnly);
        return a.outcome == s::IpAnswer::Outcome::kAddress ? ip_summary(a) : std::string();
      }
      case TokenKind::kMobile: {
        const auto a = d.phone_directory().mobile(s::number_as_typed(token));
        return a.outcome == s::phone::MobileAnswer::Outcome::kFound ? mobile_summary(a) : std::string();
      }
      case TokenKind::kIdCard: {
        const auto a = s::answer_id_card(token, d.region_codes(), d.today);
        return id_valid(a) ? id_summary(a) : std::string();
      }
    }
  } catch (const std::exception&) {
  }
  return {};
}

// The vector is swapped for an empty one, so each call returns only the messages noted since the
// previous call.
std::vector<std::string> Engine::take_messages() const {
  std::lock_guard lock(data_->mutex);
  return std::exchange(data_->messages, {});
}

// True once any data file that was present failed to load; missing files alone never set it.
bool Engine::data_failed() const {
  std::lock_guard lock(data_->mutex);
  return data_->failed;
}

}  // namespace chaxun::query
