#include "service/postal/postal_codes.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "encoding/lossy_text.h"
#include "text/ascii.h"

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
  return text.size() == 6 && all_ascii_digits(text);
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

namespace {

// A name as asked, with what names_place needs of it worked out once.
struct AskedName {
  explicit AskedName(std::string_view t) : text(t), bare(place_base(t) == t && characters(t) >= 2) {}
  // names_place(text, name) for a name whose base is `base`.
  bool names(std::string_view name, std::string_view base) const { return text == name || (bare && base == text); }
  std::string_view text;
  bool bare;  // carries no suffix: may name a place by its base
};

std::string_view base(const std::string& name, std::size_t length) { return std::string_view(name).substr(0, length); }

}  // namespace

bool names_place(std::string_view query, std::string_view name) {
  return AskedName(query).names(name, place_base(name));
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
      codes.dropped_.push_back({i + 2, "duplicate of an earlier row" + where, true});
      continue;
    }
    codes.places_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[5])});
  }
  if (codes.places_.empty()) {
    error = name + ": no row with a six-digit postal code";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < codes.places_.size(); ++i) {
    const PostalPlace& p = codes.places_[i];
    codes.by_code_.emplace_back(p.code, i);
    codes.bases_.push_back({place_base(p.province).size(), place_base(p.city).size(), place_base(p.county).size()});
    if (p.county != p.city) {
      codes.county_[p.county].push_back(i);
      codes.county_base_[std::string(place_base(p.county))].push_back(i);
    }
    codes.city_[p.city].push_back(i);
    codes.city_base_[std::string(place_base(p.city))].push_back(i);
  }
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
  if (place.empty()) return {};
  std::vector<AskedName> within;
  for (const std::string& s : scope) within.emplace_back(s);
  const AskedName asked(place);
  // The places under `key` in `index` that `keep` accepts and the scope holds.
  const auto collect = [&](const Index& index, std::string_view key, auto&& keep) {
    std::vector<const PostalPlace*> out;
    const auto it = index.find(std::string(key));
    if (it == index.end()) return out;
    for (std::size_t i : it->second) {
      const PostalPlace& p = places_[i];
      const Bases& b = bases_[i];
      if (!keep(p)) continue;
      if (std::all_of(within.begin(), within.end(), [&](const AskedName& s) {
            return s.names(p.province, base(p.province, b.province)) || s.names(p.city, base(p.city, b.city));
          })) {
        out.push_back(&p);
      }
    }
    return out;
  };
  const auto any = [](const PostalPlace&) { return true; };
  const auto own_row_or_all = [&](const PostalPlace& p) { return whole_city || p.county == p.city; };
  auto out = collect(county_, place, any);
  if (out.empty() && asked.bare) out = collect(county_base_, place, any);
  if (out.empty()) out = collect(city_, place, own_row_or_all);
  if (out.empty() && asked.bare) out = collect(city_base_, place, own_row_or_all);
  return out;
}

bool PostalCodes::is_province(std::string_view name) const {
  const AskedName asked(name);
  for (std::size_t i = 0; i < places_.size(); ++i) {
    if (asked.names(places_[i].province, base(places_[i].province, bases_[i].province))) return true;
  }
  return false;
}

}  // namespace chaxun::sites
