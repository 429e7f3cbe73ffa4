/*
 * Implements the CSV splitting with one byte-level state machine, step. It is shared by
 * CsvRecordSplitter::next, which finds record ends across calls, and by split_csv_fields, which
 * cuts one record's content into raw fields. Neither of them unquotes. csv_field_value and
 * csv_quote convert between raw fields and values.
 */
#include "query/csv_record.h"

#include <algorithm>

namespace chaxun::query {

namespace {

// One byte of the field grammar: the state after `c`, and whether `c` ends a
// field (a comma or line feed outside quotes).
CsvRecordSplitter::State step(CsvRecordSplitter::State state, char c, bool& ends_field) {
  using State = CsvRecordSplitter::State;
  ends_field = false;
  switch (state) {
    case State::kQuoted:
      return c == '"' ? State::kQuoteInQuoted : State::kQuoted;
    // After a quote inside quotes, a second quote is an escaped quote and returns to quoted text.
    // Any other byte falls through to the unquoted rules, so in "a"x the x is field text, and a
    // later comma or line feed ends the field.
    case State::kQuoteInQuoted:
      if (c == '"') return State::kQuoted;
      break;
    case State::kFieldStart:
      if (c == '"') return State::kQuoted;
      break;
    // A quote inside an unquoted field is plain text: only a field's first byte opens quotes. CR
    // never ends a field.
    case State::kUnquoted:
      break;
  }
  if (c == ',' || c == '\n') {
    ends_field = true;
    return State::kFieldStart;
  }
  return State::kUnquoted;
}

}  // namespace

// state_ and scanned_ carry the scan across calls, so appended bytes are read once. A line feed
// that ends a record leaves the state at kFieldStart, which is right for the next record.
std::size_t CsvRecordSplitter::next(std::string_view buf, bool at_end) {
  bool ends_field = false;
  for (std::size_t i = scanned_; i < buf.size(); ++i) {
    state_ = step(state_, buf[i], ends_field);
    if (ends_field && buf[i] == '\n') {
      scanned_ = 0;
      return i + 1;
    }
  }
  if (at_end) {
    scanned_ = 0;
    state_ = State::kFieldStart;
    return buf.size();
  }
  // No complete record yet. The bytes up to here are not read again, so the caller may only
  // append.
  scanned_ = buf.size();
  return 0;
}

RecordParts split_line_end(std::string_view record) {
  std::size_t end = 0;
  if (record.ends_with("\r\n")) {
    end = 2;
  } else if (record.ends_with('\n')) {
    end = 1;
  }
  return {record.substr(0, record.size() - end), record.substr(record.size() - end)};
}

// The part after the last comma is always pushed: "a," gives "a" and an empty field.
std::vector<std::string_view> split_csv_fields(std::string_view content) {
  std::vector<std::string_view> fields;
  auto state = CsvRecordSplitter::State::kFieldStart;
  bool ends_field = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    state = step(state, content[i], ends_field);
    if (ends_field) {
      fields.push_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(content.substr(start));
  return fields;
}

// For a raw field "x""y" the result is x"y. An unterminated quoted field keeps everything after
// its opening quote.
std::string csv_field_value(std::string_view raw) {
  if (raw.size() < 1 || raw.front() != '"') return std::string(raw);
  std::string value;
  std::size_t i = 1;
  for (; i < raw.size(); ++i) {
    if (raw[i] != '"') {
      value += raw[i];
    } else if (i + 1 < raw.size() && raw[i + 1] == '"') {
      value += '"';
      ++i;
    } else {
      ++i;
      break;
    }
  }
  value.append(raw.substr(std::min(i, raw.size())));  // text after the closing quote, kept
  return value;
}

// Only one opening and one closing quote are added, and each quote inside is doubled, so a"b
// becomes "a""b".
std::string csv_quote(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace chaxun::query
