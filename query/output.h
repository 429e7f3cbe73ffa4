// The output formats of look-up mode: aligned text for a terminal, JSON
// Lines, CSV and TSV, each with the fields --fields picks. Pure: answers in,
// bytes out.
//
// Fields: "input" (the line as read), "kind", "ok" (true/false), "answer"
// (the summary), "error", and every field of the answer's JSON object by its
// name ("province", "isp", "card_type", ...); nested ones as "second.isp",
// and a list of objects as "results.postal_code" (the values joined by "; ").
// A field an answer does not have is empty.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "query/answer.h"

namespace chaxun::query {

enum class Format { kText, kJsonLines, kCsv, kTsv };

// "text", "json" (also "jsonl"), "csv", "tsv"; nullopt for any other name.
std::optional<Format> parse_format(std::string_view name);

// The names of a --fields list ("input,province,isp"); nullopt when a name is
// empty or holds a blank or quote.
std::optional<std::vector<std::string>> parse_fields(std::string_view list);

// The fields written when --fields is not given (text, CSV, TSV; JSON Lines
// then writes the whole object).
const std::vector<std::string>& default_fields();

struct Item {
  std::string_view input;
  Answer answer;
};

struct FormatOptions {
  Format format = Format::kText;
  std::vector<std::string> fields;  // empty: default_fields(), or the whole object in JSON
  bool color = false;               // text only: ANSI colours
};

// True when format_items writes the "answer" field (the summary) in
// `options`' format: text, CSV and TSV by default, and any format whose
// --fields names it. JSON Lines' whole object does not hold it.
bool uses_summary(const FormatOptions& options);

// The header line of CSV and TSV (field names, then the line end); "" for the
// other formats.
std::string format_header(const FormatOptions& options);

// Appends one line per item to `out`, in order. Text columns are padded to
// the widest value of the batch (at most 40 columns; wide characters count
// two) so that a batch reads as a table; control bytes show as "?".
// JSON Lines: {"input":..,"kind":..,"ok":.., then the answer's object's
// fields} (with "error" when there is no object), invalid UTF-8 as U+FFFD.
// CSV quotes as csv_quote; TSV writes \\, tab, LF and CR as \\\\, \\t, \\n, \\r.
void format_items(std::span<const Item> items, const FormatOptions& options, std::string& out);

// The value of `field` for one item, as text (see above).
std::string field_value(const Item& item, std::string_view field);

// `text` as a JSON string with its quotes, as the API writes strings
// (sites::append_json_string: invalid UTF-8 as U+FFFD).
void append_json_string(std::string_view text, std::string& out);

// Columns `text` takes on a terminal: two for a character of three or more
// UTF-8 bytes (CJK), one for any other character or stray byte.
std::size_t display_width(std::string_view text);

}  // namespace chaxun::query
