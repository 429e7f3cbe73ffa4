#include "service/postal/postal_codes.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "encoding/lossy_text.h"

namespace chaxun::sites {
namespace {

std::size_t characters(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Administrative suffixes, longest first, UTF-8.
const std::vector<std::string>& suffixes() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> gbk = {
        "\xCC\xD8\xB1\xF0\xD0\xD0\xD5\xFE\xC7\xF8",  // 特别行政区
        "\xD7\xD4\xD6\xCE\xC7\xF8",                  // 自治区
        "\xD7\xD4\xD6\xCE\xD6\xDD",                  // 自治州
        "\xD7\xD4\xD6\xCE\xCF\xD8",                  // 自治县
        "\xD7\xD4\xD6\xCE\xC6\xEC",                  // 自治旗
        "\xB5\xD8\xC7\xF8",                          // 地区
        "\xCA\xA1", "\xCA\xD0", "\xCF\xD8", "\xC7\xF8",  // 省 市 县 区
        "\xC6\xEC", "\xC3\xCB", "\xD6\xDD",              // 旗 盟 州
    };
    std::vector<std::string> out;
    for (const auto& s : gbk) out.push_back(gbk_to_utf8_lossy(s));
    return out;
  }();
  return list;
}

bool is_code(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view place_base(std::string_view name) {
  for (const std::string& s : suffixes()) {
    if (name.size() > s.size() && name.substr(name.size() - s.size()) == s) {
      const std::string_view rest = name.substr(0, name.size() - s.size());
      return characters(rest) >= 2 ? rest : name;
    }
  }
  return name;
}

bool names_place(std::string_view query, std::string_view name) {
  if (query == name) return true;
  return !query.empty() && place_base(query) == query && place_base(name) == query && characters(query) >= 2;
}

const std::vector<std::string_view>& PostalCodes::header() {
  static const std::vector<std::string_view> h = {"province", "city", "county", "longitude", "latitude", "zipCode"};
  return h;
}

std::optional<PostalCodes> PostalCodes::load(const std::string& path, std::string& error) {
  auto table = read_csv_file(path, header(), error);
  if (!table) return std::nullopt;
  return from_table(std::move(*table), path, error);
}

std::optional<PostalCodes> PostalCodes::from_table(CsvTable table, const std::string& name, std::string& error) {
  PostalCodes codes;
  codes.rows_read_ = table.rows.size();
  std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    auto& row = table.rows[i];
    const std::string where = " (" + row[0] + " " + row[1] + " " + row[2] + ")";
    if (!is_code(row[5])) {
      codes.dropped_.push_back({i + 2, "code \"" + row[5] + "\" is not six digits" + where});
      continue;
    }
    if (row[0].empty() || row[1].empty() || row[2].empty()) {
      codes.dropped_.push_back({i + 2, "place name missing" + where});
      continue;
    }
    if (!seen.emplace(row[0], row[1], row[2], row[5]).second) {
      codes.dropped_.push_back({i + 2, "duplicate of an earlier row" + where});
      continue;
    }
    codes.places_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[5])});
  }
  if (codes.places_.empty()) {
    error = name + ": no row with a six-digit postal code";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < codes.places_.size(); ++i) codes.by_code_.emplace_back(codes.places_[i].code, i);
  std::sort(codes.by_code_.begin(), codes.by_code_.end());
  return codes;
}

std::vector<const PostalPlace*> PostalCodes::by_code(std::string_view code) const {
  std::vector<const PostalPlace*> out;
  if (!is_code(code)) return out;
  auto it = std::lower_bound(by_code_.begin(), by_code_.end(), code,
                             [](const auto& entry, std::string_view c) { return entry.first < c; });
  for (; it != by_code_.end() && it->first == code; ++it) out.push_back(&places_[it->second]);
  return out;
}

std::vector<const PostalPlace*> PostalCodes::find(const std::vector<std::string>& scope, std::string_view place,
                                                  bool whole_city) const {
  const auto in_scope = [&](const PostalPlace& p) {
    return std::all_of(scope.begin(), scope.end(),
                       [&](const std::string& s) { return names_place(s, p.province) || names_place(s, p.city); });
  };
  const auto collect = [&](auto&& matches) {
    std::vector<const PostalPlace*> out;
    for (const PostalPlace& p : places_) {
      if (matches(p) && in_scope(p)) out.push_back(&p);
    }
    return out;
  };
  if (place.empty()) return {};
  // A city's own row repeats the city as county: it is found as a city.
  auto out = collect([&](const PostalPlace& p) { return p.county != p.city && p.county == place; });
  if (out.empty()) {
    out = collect([&](const PostalPlace& p) { return p.county != p.city && names_place(place, p.county); });
  }
  if (!out.empty()) return out;
  out = collect([&](const PostalPlace& p) { return p.city == place && (whole_city || p.county == p.city); });
  if (out.empty()) {
    out = collect([&](const PostalPlace& p) {
      return names_place(place, p.city) && (whole_city || p.county == p.city);
    });
  }
  return out;
}

bool PostalCodes::is_province(std::string_view name) const {
  return std::any_of(places_.begin(), places_.end(),
                     [&](const PostalPlace& p) { return names_place(name, p.province); });
}

}  // namespace chaxun::sites
