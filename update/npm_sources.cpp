/*
 * Parses the text formats that come with npm-sourced data: the pinned package list, a registry
 * document's newest release, version strings and a data set's versions file. It also builds a
 * registry document URL. Each function takes text and returns values, and none of them reads files
 * or the network. A private splitter keeps empty pieces, which the parsers then refuse or skip.
 * Parse errors come back as nullopt, with an out-string naming the cause.
 */
#include "update/npm_sources.h"

#include <nlohmann/json.hpp>

#include "text/ascii.h"

namespace chaxun::data {

namespace {

// Every separator makes a split, so empty pieces are kept and the result is never empty: "a||b"
// split by '|' gives "a", "", "b", and "" gives one empty part. The views point into `s`, which
// must outlive them.
std::vector<std::string_view> split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t pos = 0;;) {
    const std::size_t next = s.find(by, pos);
    parts.push_back(s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    if (next == std::string_view::npos) return parts;
    pos = next + 1;
  }
}

// Accepts only relative paths in which every "/"-separated part is a real name.
// "licenses/x-LICENSE" passes, while "", "/x", "a//b", "a/" (its last part is empty), "./a" and
// "a/../b" are refused.
bool plain_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (const std::string_view part : split(path, '/')) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<NpmSource>> parse_npm_sources(std::string_view text, std::string& error) {
  std::vector<NpmSource> sources;
  int line_number = 0;
  // Lines are numbered from 1, skipped ones included, so an error names the line as it stands in
  // the text.
  for (std::string_view line : split(text, '\n')) {
    ++line_number;
    line = trim_ascii_controls(line);
    if (line.empty() || line.front() == '#') continue;
    // One pair of surrounding double quotes is dropped and the inside is trimmed again. A lone
    // quote character is kept and then fails the field count.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = trim_ascii_controls(line.substr(1, line.size() - 2));
    const auto fail = [&](const std::string& why) {
      error = "npm sources, line " + std::to_string(line_number) + ": " + why;
      return std::nullopt;
    };
    // Exactly three fields are needed. The middle one, the tarball's SHA-256, is only counted here
    // and is not kept in NpmSource.
    const std::vector<std::string_view> fields = split(line, '|');
    if (fields.size() != 3) return fail("expected NAME@VERSION|SHA256|MEMBERS");
    const std::size_t at = fields[0].rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == fields[0].size()) return fail("no version in " + std::string(fields[0]));
    NpmSource source{std::string(fields[0].substr(0, at)), std::string(fields[0].substr(at + 1)), {}};
    // Members are separated by spaces, and repeated spaces give empty members, which are skipped.
    // Each member is split at its first colon, so "data/ip2region.db:ip2region.db" maps an archive
    // path to an installed name, and any later colon stays in the installed name.
    for (const std::string_view member : split(fields[2], ' ')) {
      if (member.empty()) continue;
      const std::size_t colon = member.find(':');
      if (colon == std::string_view::npos) return fail("member without an installed name: " + std::string(member));
      const std::string_view from = member.substr(0, colon);
      const std::string_view to = member.substr(colon + 1);
      // The archive path only has to be non-empty and relative. Unlike the installed name, it may
      // hold "." or ".." parts, since extraction only compares it with names inside the tarball.
      if (from.empty() || from.front() == '/') return fail("bad path in the package: " + std::string(from));
      if (!plain_relative_path(to)) return fail("bad installed name: " + std::string(to));
      source.members.push_back({std::string(from), std::string(to)});
    }
    if (source.members.empty()) return fail(source.package + " names no file");
    sources.push_back(std::move(source));
  }
  return sources;
}

std::optional<Release> parse_latest_release(std::string_view document, std::string& error) {
  // Parsing without exceptions turns malformed JSON into a discarded value, which is checked
  // first.
  const nlohmann::json doc = nlohmann::json::parse(document, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the registry's answer is not a JSON document";
    return std::nullopt;
  }
  const auto tags = doc.find("dist-tags");
  if (tags == doc.end() || !tags->is_object() || !tags->contains("latest") || !(*tags)["latest"].is_string()) {
    error = "the registry names no latest version";
    return std::nullopt;
  }
  Release release;
  release.version = (*tags)["latest"].get<std::string>();
  const auto versions = doc.find("versions");
  if (versions == doc.end() || !versions->is_object() || !versions->contains(release.version)) {
    error = "the registry lists no version " + release.version;
    return std::nullopt;
  }
  // Only the version that dist-tags.latest names is looked up; other versions in a full document
  // are ignored.
  const nlohmann::json& entry = (*versions)[release.version];
  const auto dist = entry.find("dist");
  if (dist == entry.end() || !dist->is_object()) {
    error = "version " + release.version + " has no dist entry";
    return std::nullopt;
  }
  const auto tarball = dist->find("tarball");
  if (tarball == dist->end() || !tarball->is_string()) {
    error = "version " + release.version + " has no tarball";
    return std::nullopt;
  }
  release.tarball = tarball->get<std::string>();
  if (!starts_with_ignoring_case(release.tarball, "https://") && !starts_with_ignoring_case(release.tarball, "http://")) {
    error = "version " + release.version + ": the tarball's address is not http(s): " + release.tarball;
    return std::nullopt;
  }
  const auto integrity = dist->find("integrity");
  if (integrity != dist->end() && integrity->is_string()) {
    // Integrity may list several hashes separated by spaces. The first "sha512-" entry with text
    // after the prefix wins, and its base64 text is kept as written; other algorithms are ignored.
    for (const std::string_view value : split(integrity->get_ref<const std::string&>(), ' ')) {
      if (value.starts_with("sha512-") && value.size() > 7) {
        release.integrity = std::string(value.substr(7));
        break;
      }
    }
  }
  if (release.integrity.empty()) {
    error = "version " + release.version + " carries no SHA-512 integrity value";
    return std::nullopt;
  }
  return release;
}

// Numeric parts are kept as digit strings with leading zeros stripped, so numeric order is length
// first, then byte order. Comparing "1.10.0" with "1.9" sets "10" against "9"; the longer one is
// greater, so the result is 1.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  struct Parsed {
    std::vector<std::string_view> numbers;
    std::string_view prerelease;
  };
  const auto parse = [](std::string_view v) -> std::optional<Parsed> {
    // Build metadata after "+" is dropped before anything else, so "1.0.0+build" equals "1.0.0".
    if (const std::size_t plus = v.find('+'); plus != std::string_view::npos) v = v.substr(0, plus);
    Parsed p;
    // The first "-" starts the prerelease; an empty one, as in "1.0-", makes the version
    // unparseable.
    if (const std::size_t dash = v.find('-'); dash != std::string_view::npos) {
      p.prerelease = v.substr(dash + 1);
      if (p.prerelease.empty()) return std::nullopt;
      v = v.substr(0, dash);
    }
    for (std::string_view part : split(v, '.')) {
      // Empty parts ("1..2"), non-digits and parts of more than 18 digits refuse the whole
      // version. Leading zeros are stripped next, so "007" and "7" compare equal, while "0" stays
      // "0".
      if (part.empty() || part.size() > 18 || !all_ascii_digits(part)) return std::nullopt;
      while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
      p.numbers.push_back(part);
    }
    return p;
  };
  const auto pa = parse(a);
  const auto pb = parse(b);
  if (!pa || !pb) return std::nullopt;
  for (std::size_t i = 0; i < std::max(pa->numbers.size(), pb->numbers.size()); ++i) {
    // A missing part reads as "0", so "1.2" and "1.2.0" compare equal.
    const std::string_view x = i < pa->numbers.size() ? pa->numbers[i] : "0";
    const std::string_view y = i < pb->numbers.size() ? pb->numbers[i] : "0";
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  // When the numbers are equal, the side without a prerelease is newer: "2.0.0" against
  // "2.0.0-beta" gives 1. Two prereleases are compared as plain byte strings.
  if (pa->prerelease.empty() != pb->prerelease.empty()) return pa->prerelease.empty() ? 1 : -1;
  const int c = pa->prerelease.compare(pb->prerelease);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string registry_document_url(std::string_view registry, std::string_view package) {
  while (!registry.empty() && registry.back() == '/') registry.remove_suffix(1);
  // Trailing slashes are already gone, so a registry given with or without one yields the same
  // URL. "@scope/name" ends the URL as "/@scope%2Fname", with the "@" left unescaped.
  std::string url = std::string(registry) + "/";
  for (const char c : package) {
    if (c == '/') {
      url += "%2F";
    } else {
      url += c;
    }
  }
  return url;
}

// Each kept line splits at its first space into package and version, so "ip2region 2.3.0" gives
// that pair. Comment lines, lines without a space, lines with nothing after the space and lines
// with a second word are skipped silently.
std::vector<std::pair<std::string, std::string>> parse_versions(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> versions;
  for (std::string_view line : split(text, '\n')) {
    line = trim_ascii_controls(line);
    const std::size_t space = line.find(' ');
    if (line.empty() || line.front() == '#' || space == std::string_view::npos) continue;
    const std::string_view version = trim_ascii_controls(line.substr(space + 1));
    if (space == 0 || version.empty() || version.find(' ') != std::string_view::npos) continue;
    versions.emplace_back(std::string(line.substr(0, space)), std::string(version));
  }
  return versions;
}

std::string format_versions(const std::vector<std::pair<std::string, std::string>>& versions) {
  // parse_versions skips the leading "#" line, so the two functions round-trip. Pairs are written
  // in the order given.
  std::string text = "# npm package and version of each source in this data set\n";
  for (const auto& [package, version] : versions) text += package + " " + version + "\n";
  return text;
}

}  // namespace chaxun::data
