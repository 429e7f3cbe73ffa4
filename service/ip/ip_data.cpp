#include "service/ip/ip_data.h"

#include <array>
#include <utility>

#include "encoding/lossy_text.h"
#include "text/ascii.h"

namespace chaxun::sites {
namespace {

int to_int(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::string two_digits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string format_date(int year, int month, int day) {
  if (year < 1990 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return std::to_string(year) + "-" + two_digits(month) + "-" + two_digits(day);
}

// `error` = "<path>: <what>"; returns nullopt for the caller's convenience.
std::nullopt_t refuse(std::string& error, const std::string& path, std::string_view what) {
  error = path + ": " + std::string(what);
  return std::nullopt;
}

// A little-endian pointer of `width` bytes (1 to 4).
std::optional<std::uint32_t> read_pointer(ByteView view, std::size_t offset, std::uint32_t width) {
  switch (width) {
    case 1: return view.u8(offset);
    case 2: return view.u16le(offset);
    case 3: return view.u24le(offset);
    case 4: return view.u32le(offset);
    default: return std::nullopt;
  }
}

// Redirections followed before a record is taken as corrupt (the files use at
// most two; a loop of pointers must not hang a look-up).
constexpr int kMaxRedirects = 4;

// One text of a qqwry-style record at `offset`: written out, or mode 1 or 2
// followed by a pointer to it (a zero pointer is an empty text).
std::optional<std::string_view> wry_text(ByteView view, std::size_t offset, std::uint32_t width) {
  for (int hops = 0; hops <= kMaxRedirects; ++hops) {
    const auto mode = view.u8(offset);
    if (!mode) return std::nullopt;
    if (*mode != 1 && *mode != 2) return view.c_string(offset);
    const auto target = read_pointer(view, offset + 1, width);
    if (!target) return std::nullopt;
    if (*target == 0) return std::string_view();
    offset = *target;
  }
  return std::nullopt;
}

// Both texts of the location at `offset` (after the end address in qqwry.dat).
std::optional<WryTexts> wry_location(ByteView view, std::size_t offset, std::uint32_t width) {
  for (int hops = 0; hops <= kMaxRedirects; ++hops) {
    const auto mode = view.u8(offset);
    if (!mode) return std::nullopt;
    if (*mode == 1) {  // the whole location lies elsewhere
      const auto target = read_pointer(view, offset + 1, width);
      if (!target) return std::nullopt;
      offset = *target;
      continue;
    }
    const auto place = wry_text(view, offset, width);
    if (!place) return std::nullopt;
    const std::size_t area_at = *mode == 2 ? offset + 1 + width : offset + place->size() + 1;
    const auto area = wry_text(view, area_at, width);
    if (!area) return std::nullopt;
    return WryTexts{*place, *area};
  }
  return std::nullopt;
}

// Index of the last entry whose key is <= `key`, keys read by `key_at`
// (ascending); -1 when the first key is already above it.
template <typename KeyAt, typename Key>
long last_not_above(std::uint32_t count, Key key, KeyAt key_at) {
  long low = 0;
  long high = static_cast<long>(count);  // answer lies in [low - 1, high - 1]
  while (low < high) {
    const long mid = low + (high - low) / 2;
    if (key_at(static_cast<std::uint32_t>(mid)) <= key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low - 1;
}

// The first index entry's offset and the entry count of a file whose first 8
// bytes are the offsets of its first and last `entry`-byte index entries;
// nullopt with `error` set when they do not describe an index inside the file.
std::optional<std::pair<std::uint32_t, std::uint32_t>> index_span(ByteView view, std::uint32_t entry,
                                                                  const std::string& path, std::string& error) {
  const auto first = view.u32le(0);
  const auto last = view.u32le(4);
  if (!first || !last) return refuse(error, path, "too short for its 8-byte header");
  if (*first < 8 || *last < *first || (*last - *first) % entry != 0 || !view.bytes(*last, entry)) {
    return refuse(error, path, "index offsets in the header lie outside the file");
  }
  return std::pair{*first, (*last - *first) / entry + 1};
}

}  // namespace

std::string date_from_digits(std::string_view text) {
  std::array<std::string_view, 3> runs;
  std::size_t found = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_ascii_digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    const std::string_view run = text.substr(i, end - i);
    i = end;
    if (found == 0) {
      if (run.size() == 8) return format_date(to_int(run.substr(0, 4)), to_int(run.substr(4, 2)), to_int(run.substr(6, 2)));
      if (run.size() != 4) continue;  // not a year: look further
    } else if (run.size() > 2) {
      found = 0;
      if (run.size() == 4) runs[found++] = run;
      continue;
    }
    runs[found++] = run;
    if (found == 3) return format_date(to_int(runs[0]), to_int(runs[1]), to_int(runs[2]));
  }
  return {};
}

// ---------------------------------------------------------------- ip2region.db

namespace {
constexpr std::uint32_t kIp2RegionEntry = 12;
}

std::optional<Ip2RegionReader> Ip2RegionReader::open(const std::string& path, std::string& error) {
  auto file = MappedFile::open(path, error);
  if (!file) return std::nullopt;
  const ByteView view = file->view();
  const auto span = index_span(view, kIp2RegionEntry, path, error);
  if (!span) return std::nullopt;
  Ip2RegionReader reader(std::move(*file));
  reader.first_ = span->first;
  reader.count_ = span->second;
  std::uint64_t next_start = 0;
  for (std::uint32_t i = 0; i < reader.count_; ++i) {
    const std::size_t at = std::size_t{reader.first_} + std::size_t{i} * kIp2RegionEntry;
    const std::uint32_t start = *view.u32le(at);
    const std::uint32_t end = *view.u32le(at + 4);
    const std::uint32_t pointer = *view.u32le(at + 8);
    if (start < next_start || end < start) {
      return refuse(error, path, "index entry " + std::to_string(i) + " is out of order");
    }
    const std::uint32_t length = pointer >> 24;
    if (length < 4 || !view.bytes(pointer & 0xFFFFFF, length)) {
      return refuse(error, path, "index entry " + std::to_string(i) + " points outside the file");
    }
    next_start = std::uint64_t{end} + 1;
  }
  const std::size_t tail = std::size_t{reader.first_} + std::size_t{reader.count_} * kIp2RegionEntry;
  reader.date_ = date_from_digits(*view.bytes(tail, view.size() - tail));
  return reader;
}

std::optional<std::string_view> Ip2RegionReader::find_raw(std::uint32_t ip) const {
  const ByteView view = file_.view();
  const auto entry = [&](std::uint32_t i) { return std::size_t{first_} + std::size_t{i} * kIp2RegionEntry; };
  const long i = last_not_above(count_, ip, [&](std::uint32_t n) { return view.u32le(entry(n)).value_or(~0u); });
  if (i < 0) return std::nullopt;
  const auto at = entry(static_cast<std::uint32_t>(i));
  const auto end = view.u32le(at + 4);
  const auto pointer = view.u32le(at + 8);
  if (!end || !pointer || ip > *end || (*pointer >> 24) < 4) return std::nullopt;
  return view.bytes((*pointer & 0xFFFFFF) + 4, (*pointer >> 24) - 4);
}

std::optional<IpLocation> Ip2RegionReader::find(std::uint32_t ip) const {
  const auto raw = find_raw(ip);
  if (!raw) return std::nullopt;
  std::array<std::string_view, 5> fields;
  std::size_t start = 0;
  for (std::size_t n = 0; n < fields.size() && start <= raw->size(); ++n) {
    std::size_t bar = raw->find('|', start);
    if (bar == std::string_view::npos) bar = raw->size();
    const std::string_view field = raw->substr(start, bar - start);
    fields[n] = field == "0" ? std::string_view() : field;
    start = bar + 1;
  }
  // fields: country, region, province, city, isp
  return IpLocation{std::string(fields[0]), std::string(fields[2]), std::string(fields[3]), std::string(fields[4])};
}

// ---------------------------------------------------------------- qqwry.dat

namespace {

constexpr std::uint32_t kQqwryEntry = 7;

// Chinese provinces as qqwry.dat begins its place texts with them (GBK), and
// the suffixes that may follow the name.
constexpr std::string_view kProvinces[] = {
    "\xB1\xB1\xBE\xA9",          // 北京
    "\xCC\xEC\xBD\xF2",          // 天津
    "\xC9\xCF\xBA\xA3",          // 上海
    "\xD6\xD8\xC7\xEC",          // 重庆
    "\xBA\xD3\xB1\xB1",          // 河北
    "\xC9\xBD\xCE\xF7",          // 山西
    "\xC1\xC9\xC4\xFE",          // 辽宁
    "\xBC\xAA\xC1\xD6",          // 吉林
    "\xBA\xDA\xC1\xFA\xBD\xAD",  // 黑龙江
    "\xBD\xAD\xCB\xD5",          // 江苏
    "\xD5\xE3\xBD\xAD",          // 浙江
    "\xB0\xB2\xBB\xD5",          // 安徽
    "\xB8\xA3\xBD\xA8",          // 福建
    "\xBD\xAD\xCE\xF7",          // 江西
    "\xC9\xBD\xB6\xAB",          // 山东
    "\xBA\xD3\xC4\xCF",          // 河南
    "\xBA\xFE\xB1\xB1",          // 湖北
    "\xBA\xFE\xC4\xCF",          // 湖南
    "\xB9\xE3\xB6\xAB",          // 广东
    "\xBA\xA3\xC4\xCF",          // 海南
    "\xCB\xC4\xB4\xA8",          // 四川
    "\xB9\xF3\xD6\xDD",          // 贵州
    "\xD4\xC6\xC4\xCF",          // 云南
    "\xC9\xC2\xCE\xF7",          // 陕西
    "\xB8\xCA\xCB\xE0",          // 甘肃
    "\xC7\xE0\xBA\xA3",          // 青海
    "\xCC\xA8\xCD\xE5",          // 台湾
    "\xC4\xDA\xC3\xC9\xB9\xC5",  // 内蒙古
    "\xB9\xE3\xCE\xF7",          // 广西
    "\xCE\xF7\xB2\xD8",          // 西藏
    "\xC4\xFE\xCF\xC4",          // 宁夏
    "\xD0\xC2\xBD\xAE",          // 新疆
    "\xCF\xE3\xB8\xDB",          // 香港
    "\xB0\xC4\xC3\xC5",          // 澳门
};
constexpr std::string_view kProvinceSuffixes[] = {
    "\xD7\xB3\xD7\xE5\xD7\xD4\xD6\xCE\xC7\xF8",          // 壮族自治区
    "\xBB\xD8\xD7\xE5\xD7\xD4\xD6\xCE\xC7\xF8",          // 回族自治区
    "\xCE\xAC\xCE\xE1\xB6\xFB\xD7\xD4\xD6\xCE\xC7\xF8",  // 维吾尔自治区
    "\xD7\xD4\xD6\xCE\xC7\xF8",                          // 自治区
    "\xCC\xD8\xB1\xF0\xD0\xD0\xD5\xFE\xC7\xF8",          // 特别行政区
    "\xCA\xA1",                                          // 省
    "\xCA\xD0",                                          // 市
};
constexpr std::string_view kChina = "\xD6\xD0\xB9\xFA";  // 中国
constexpr std::string_view kQqwryUnknownArea = "CZ88.NET";

}  // namespace

std::optional<QqwryReader> QqwryReader::open(const std::string& path, std::string& error) {
  auto file = MappedFile::open(path, error);
  if (!file) return std::nullopt;
  const ByteView view = file->view();
  const auto span = index_span(view, kQqwryEntry, path, error);
  if (!span) return std::nullopt;
  QqwryReader reader(std::move(*file));
  reader.first_ = span->first;
  reader.count_ = span->second;
  std::uint64_t previous = 0;
  for (std::uint32_t i = 0; i < reader.count_; ++i) {
    const std::size_t at = std::size_t{reader.first_} + std::size_t{i} * kQqwryEntry;
    const std::uint32_t start = *view.u32le(at);
    if (i > 0 && start <= previous) return refuse(error, path, "index record " + std::to_string(i) + " is out of order");
    if (!view.bytes(*view.u24le(at + 4), 5)) {
      return refuse(error, path, "index record " + std::to_string(i) + " points outside the file");
    }
    previous = start;
  }
  // The last range carries the data's version: "<vendor>" / "2024年01月17日IP数据".
  if (const auto texts = wry_location(view, std::size_t{*view.u24le(reader.first_ + (reader.count_ - 1) * kQqwryEntry + 4)} + 4, 3)) {
    reader.date_ = date_from_digits(texts->area);
  }
  return reader;
}

std::optional<WryTexts> QqwryReader::find_raw(std::uint32_t ip) const {
  const ByteView view = file_.view();
  const auto entry = [&](std::uint32_t i) { return std::size_t{first_} + std::size_t{i} * kQqwryEntry; };
  const long i = last_not_above(count_, ip, [&](std::uint32_t n) { return view.u32le(entry(n)).value_or(~0u); });
  if (i < 0) return std::nullopt;
  const auto record = view.u24le(entry(static_cast<std::uint32_t>(i)) + 4);
  if (!record) return std::nullopt;
  const auto end = view.u32le(*record);
  if (!end || ip > *end) return std::nullopt;
  return wry_location(view, std::size_t{*record} + 4, 3);
}

std::optional<IpLocation> QqwryReader::find(std::uint32_t ip) const {
  const auto raw = find_raw(ip);
  if (!raw) return std::nullopt;
  IpLocation location;
  const std::string_view place = trim_ascii_controls(raw->place);
  std::string_view province;
  for (std::string_view name : kProvinces) {
    if (place.substr(0, name.size()) == name) {
      province = place.substr(0, name.size());
      for (std::string_view suffix : kProvinceSuffixes) {
        if (place.substr(name.size(), suffix.size()) == suffix) {
          province = place.substr(0, name.size() + suffix.size());
          break;
        }
      }
      break;
    }
  }
  if (!province.empty()) {
    static const std::string china = gbk_to_utf8_lossy(kChina);
    location.country = china;
    location.province = gbk_to_utf8_lossy(province);
    location.city = gbk_to_utf8_lossy(place.substr(province.size()));
  } else {
    location.country = gbk_to_utf8_lossy(place);
  }
  const std::string_view area = trim_ascii_controls(raw->area);
  if (area != kQqwryUnknownArea) location.isp = gbk_to_utf8_lossy(area);
  return location;
}

// ---------------------------------------------------------------- ipv6wry.db

namespace {
constexpr std::uint32_t kIpv6HeaderSize = 40;
}

std::optional<Ipv6WryReader> Ipv6WryReader::open(const std::string& path, std::string& error) {
  auto file = MappedFile::open(path, error);
  if (!file) return std::nullopt;
  const ByteView view = file->view();
  if (!view.bytes(0, kIpv6HeaderSize)) return refuse(error, path, "too short for its 40-byte header");
  if (*view.bytes(0, 4) != "IPDB") return refuse(error, path, "does not begin with IPDB");
  const std::uint32_t width = *view.u8(6);
  if (width < 1 || width > 4 || *view.u8(7) != 8) {
    return refuse(error, path, "unsupported pointer or address width in the header");
  }
  const std::uint64_t count = *view.u64le(8);
  const std::uint64_t index = *view.u64le(16);
  const std::uint64_t entry = 8 + width;
  if (count == 0 || count > UINT32_MAX || index > view.size() || count > (view.size() - index) / entry) {
    return refuse(error, path, "index in the header lies outside the file");
  }
  Ipv6WryReader reader(std::move(*file));
  reader.index_ = index;
  reader.count_ = static_cast<std::uint32_t>(count);
  reader.pointer_width_ = width;
  for (std::uint32_t i = 0; i < reader.count_; ++i) {
    const std::size_t at = index + std::size_t{i} * entry;
    if (i > 0 && *view.u64le(at) <= *view.u64le(at - entry)) {
      return refuse(error, path, "index entry " + std::to_string(i) + " is out of order");
    }
    if (*read_pointer(view, at + 8, width) >= view.size()) {
      return refuse(error, path, "index entry " + std::to_string(i) + " points outside the file");
    }
  }
  // The header points at the version text ("20210511"); the last range's area
  // names it too ("ZX公网IPv6库 20210511版").
  if (const auto version = view.u64le(32); version && *version < view.size()) {
    if (const auto text = view.c_string(*version)) reader.date_ = date_from_digits(*text);
  }
  if (reader.date_.empty()) {
    const std::size_t last = index + std::size_t{reader.count_ - 1} * entry;
    if (const auto texts = wry_location(view, *read_pointer(view, last + 8, width), width)) {
      reader.date_ = date_from_digits(texts->area);
    }
  }
  return reader;
}

std::optional<WryTexts> Ipv6WryReader::find_raw(std::uint64_t high) const {
  const ByteView view = file_.view();
  const std::size_t entry = 8 + pointer_width_;
  const long i = last_not_above(count_, high, [&](std::uint32_t n) {
    return view.u64le(index_ + std::size_t{n} * entry).value_or(~std::uint64_t{0});
  });
  if (i < 0) return std::nullopt;
  const auto record = read_pointer(view, index_ + static_cast<std::size_t>(i) * entry + 8, pointer_width_);
  if (!record) return std::nullopt;
  return wry_location(view, *record, pointer_width_);
}

std::optional<IpLocation> Ipv6WryReader::find(std::uint64_t high) const {
  const auto raw = find_raw(high);
  if (!raw) return std::nullopt;
  std::array<std::string_view, 4> parts;  // country, province, city, county
  std::string_view place = trim_ascii_controls(raw->place);
  for (std::size_t n = 0; n < parts.size() && !place.empty(); ++n) {
    const std::size_t tab = n + 1 < parts.size() ? place.find('\t') : std::string_view::npos;
    parts[n] = trim_ascii_controls(place.substr(0, tab));
    place = tab == std::string_view::npos ? std::string_view() : place.substr(tab + 1);
  }
  return IpLocation{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]) + std::string(parts[3]),
                    std::string(trim_ascii_controls(raw->area))};
}

}  // namespace chaxun::sites
