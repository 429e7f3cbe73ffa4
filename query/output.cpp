/*
 * Turns answers into text, JSON Lines, CSV or TSV. format_items dispatches on the format. Text
 * lays out the whole span as one aligned table, JSON Lines writes one object per item, and CSV or
 * TSV write one delimited row per item, with format_header giving the matching header line. The
 * built-in fields (input, kind, ok, answer, error) come straight from the Answer. Any other field
 * name is a dotted path into the answer's JSON, which is parsed once per item and only when some
 * requested field needs it. display_width estimates terminal columns so that text columns line up.
 */
#include "query/output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "query/csv_record.h"
#include "service/common/json_writer.h"

namespace chaxun::query {
namespace {

// Caps a column's padding width only: a longer value still prints in full but does not widen its
// column beyond 40.
constexpr std::size_t kWidestColumn = 40;
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReset = "\x1b[0m";

bool is_builtin(std::string_view field) {
  return field == "input" || field == "kind" || field == "ok" || field == "answer" || field == "error";
}

// Strings come out unquoted, null as "", arrays as their elements joined by "; ", and numbers,
// booleans and objects as compact JSON with invalid UTF-8 replaced.
std::string scalar_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  if (value.is_array()) {
    std::string joined;
    for (const auto& element : value) {
      if (!joined.empty()) joined += "; ";
      joined += scalar_text(element);
    }
    return joined;
  }
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The value of a dotted name inside `object` ("second.isp", "results.postal_code").
std::string nested_text(const nlohmann::json& object, std::string_view name) {
  // Each step takes the name up to the first dot as the key; a non-object or a missing key gives
  // "".
  const std::size_t dot = name.find('.');
  const std::string head(name.substr(0, dot));
  if (!object.is_object()) return {};
  const auto it = object.find(head);
  if (it == object.end()) return {};
  if (dot == std::string_view::npos) return scalar_text(*it);
  const std::string_view rest = name.substr(dot + 1);
  // When a step lands on an array, the rest of the path is applied to every element:
  // "results.postal_code" over two result objects gives "a; b".
  if (it->is_array()) {
    std::string joined;
    for (const auto& element : *it) {
      if (!joined.empty()) joined += "; ";
      joined += nested_text(element, rest);
    }
    return joined;
  }
  return nested_text(*it, rest);
}

bool needs_object(const std::vector<std::string>& fields) {
  return std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !is_builtin(f); });
}

// Empty answer JSON becomes an empty object. Malformed JSON parses, without throwing, to a
// discarded value that is not an object, so every later lookup in it finds nothing.
nlohmann::json parsed(const Answer& answer) {
  if (answer.json.empty()) return nlohmann::json::object();
  return nlohmann::json::parse(answer.json, nullptr, false);
}

std::string builtin_value(const Item& item, std::string_view field) {
  if (field == "input") return std::string(item.input);
  if (field == "kind") return std::string(kind_name(item.answer.kind));
  if (field == "ok") return item.answer.ok ? "true" : "false";
  if (field == "answer") return item.answer.summary;
  // Any name not matched above yields the error text, so callers pass only built-in names.
  return item.answer.error;
}

std::string value_of(const Item& item, const nlohmann::json* object, std::string_view field) {
  if (is_builtin(field)) return builtin_value(item, field);
  return object != nullptr ? nested_text(*object, field) : std::string();
}

// Control bytes as "?", so that no input can move a terminal's cursor.
std::string shown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes at or above 0x80 are left alone, so UTF-8 text passes unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

void append_tsv(std::string_view value, std::string& out) {
  for (const char c : value) {
    switch (c) {
      // The backslash is doubled so that an escaped "\t" cannot be read as a literal backslash and
      // t.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void format_text(std::span<const Item> items, const FormatOptions& options, std::string& out) {
  // By default one column says what came of the query: the answer, or why there is none.
  static const std::vector<std::string> kTextFields = {"input", "kind", "answer"};
  // Empty options.fields selects the default layout, which merges error into the answer column.
  const bool merged = options.fields.empty();
  const std::vector<std::string>& fields = merged ? kTextFields : options.fields;
  const bool object_needed = needs_object(fields);
  // Rows of shown values; the default layout puts the error where the answer goes.
  std::vector<std::vector<std::string>> rows;
  rows.reserve(items.size());
  std::vector<std::size_t> widths(fields.size(), 0);
  for (const Item& item : items) {
    const nlohmann::json object = object_needed ? parsed(item.answer) : nlohmann::json();
    std::vector<std::string> row;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Only in the default layout does a failed answer's error take the answer column; with
      // chosen fields the answer column stays the summary.
      const bool why = merged && fields[f] == "answer" && !item.answer.ok;
      row.push_back(shown(why ? item.answer.error : value_of(item, object_needed ? &object : nullptr, fields[f])));
      widths[f] = std::max(widths[f], std::min(display_width(row.back()), kWidestColumn));
    }
    rows.push_back(std::move(row));
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool failed = !items[r].answer.ok;
    std::size_t last = fields.size();
    while (last > 1 && rows[r][last - 1].empty()) --last;  // no trailing padding
    for (std::size_t f = 0; f < last; ++f) {
      const std::string& value = rows[r][f];
      const bool dim = options.color && fields[f] == "kind";
      const bool red = options.color && failed && (fields[f] == "error" || fields[f] == "answer");
      if (f > 0) out += "  ";
      if (dim) out += kDim;
      if (red) out += kRed;
      out += value;
      if (dim || red) out += kReset;
      // The last written cell gets no padding. The min keeps a value wider than its capped column
      // from underflowing the pad count.
      if (f + 1 < last) out.append(widths[f] - std::min(widths[f], display_width(value)), ' ');
    }
    out += '\n';
  }
}

void format_json(const Item& item, const FormatOptions& options, std::string& out) {
  const Answer& a = item.answer;
  if (options.fields.empty()) {
    out += "{\"input\":";
    append_json_string(item.input, out);
    out += ",\"kind\":\"";
    out += kind_name(a.kind);
    out += a.ok ? "\",\"ok\":true" : "\",\"ok\":false";
    // Answer JSON longer than "{}" is merged in: its opening brace is skipped and its members
    // follow "ok", so its closing brace closes the line. "{\"a\":1}" gives
    // {"input":...,"kind":...,"ok":true,"a":1}. An error member is added only if the answer JSON
    // has none.
    if (a.json.size() > 2) {
      if (!a.ok && a.json.find("\"error\":") == std::string::npos) {
        out += ",\"error\":";
        append_json_string(a.error, out);
      }
      out += ',';
      out.append(a.json, 1);
    } else {
      if (!a.ok) {
        out += ",\"error\":";
        append_json_string(a.error, out);
      }
      out += '}';
    }
    out += '\n';
    return;
  }
  // With chosen fields, "ok" is a JSON boolean and the other built-ins are strings. A top-level
  // member of the answer JSON is copied as JSON, and a dotted name becomes its joined text as a
  // string. Any other name is null.
  const nlohmann::json object = needs_object(options.fields) ? parsed(a) : nlohmann::json::object();
  out += '{';
  bool first = true;
  for (const std::string& field : options.fields) {
    if (!first) out += ',';
    first = false;
    append_json_string(field, out);
    out += ':';
    if (field == "ok") {
      out += a.ok ? "true" : "false";
    } else if (is_builtin(field)) {
      append_json_string(builtin_value(item, field), out);
    } else if (const auto it = object.is_object() ? object.find(field) : object.end(); it != object.end()) {
      out += it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else if (field.find('.') != std::string::npos) {
      append_json_string(nested_text(object, field), out);
    } else {
      out += "null";
    }
  }
  out += "}\n";
}

}  // namespace

std::optional<Format> parse_format(std::string_view name) {
  if (name == "text") return Format::kText;
  // "json" and "jsonl" both name JSON Lines.
  if (name == "json" || name == "jsonl") return Format::kJsonLines;
  if (name == "csv") return Format::kCsv;
  if (name == "tsv") return Format::kTsv;
  return std::nullopt;
}

// Comma-separated names. An empty name (an empty list, ",," or a trailing comma) or a name holding
// a blank, tab or quote rejects the whole list.
std::optional<std::vector<std::string>> parse_fields(std::string_view list) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name.empty() || name.find_first_of(" \t\"'") != std::string_view::npos) return std::nullopt;
    fields.emplace_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return fields;
}

const std::vector<std::string>& default_fields() {
  static const std::vector<std::string> fields = {"input", "kind", "answer", "error"};
  return fields;
}

// The summary is needed only where an answer column is written: the default fields in text, CSV
// and TSV, or chosen fields that name "answer".
bool uses_summary(const FormatOptions& options) {
  if (options.fields.empty()) return options.format != Format::kJsonLines;
  return std::find(options.fields.begin(), options.fields.end(), "answer") != options.fields.end();
}

std::string format_header(const FormatOptions& options) {
  // Only CSV and TSV get a header. CSV names are quoted and end in CRLF, and TSV names are written
  // as given.
  if (options.format != Format::kCsv && options.format != Format::kTsv) return {};
  const std::vector<std::string>& fields = options.fields.empty() ? default_fields() : options.fields;
  std::string out;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) out += options.format == Format::kCsv ? ',' : '\t';
    out += options.format == Format::kCsv ? csv_quote(fields[f]) : fields[f];
  }
  out += options.format == Format::kCsv ? "\r\n" : "\n";
  return out;
}

std::string field_value(const Item& item, std::string_view field) {
  if (is_builtin(field)) return builtin_value(item, field);
  // Parses the answer JSON on every call, once per requested field.
  const nlohmann::json object = parsed(item.answer);
  return nested_text(object, field);
}

void format_items(std::span<const Item> items, const FormatOptions& options, std::string& out) {
  if (options.format == Format::kText) {
    format_text(items, options, out);
    return;
  }
  if (options.format == Format::kJsonLines) {
    for (const Item& item : items) format_json(item, options, out);
    return;
  }
  const std::vector<std::string>& fields = options.fields.empty() ? default_fields() : options.fields;
  const bool object_needed = needs_object(fields);
  for (const Item& item : items) {
    const nlohmann::json object = object_needed ? parsed(item.answer) : nlohmann::json();
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const std::string value = value_of(item, object_needed ? &object : nullptr, fields[f]);
      if (options.format == Format::kCsv) {
        if (f > 0) out += ',';
        out += csv_quote(value);
      } else {
        if (f > 0) out += '\t';
        append_tsv(value, out);
      }
    }
    // CSV rows end in CRLF and TSV rows in LF, matching format_header.
    out += options.format == Format::kCsv ? "\r\n" : "\n";
  }
}

void append_json_string(std::string_view text, std::string& out) { sites::append_json_string(text, out); }

// Counts a 3- or 4-byte UTF-8 sequence (CJK and most emoji) as two columns and every other byte or
// sequence as one: "中a" is 4 bytes and width 3. Continuation bytes are not checked, and any lead
// byte from 0xE0 up outside 0xF0–0xF4 is taken as a 3-byte sequence.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    }
    // A sequence cut off by the end of the text counts byte by byte, each as one column.
    if (length > 1 && i + length > text.size()) length = 1;
    width += length >= 3 ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace chaxun::query
