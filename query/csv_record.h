// CSV records (RFC 4180) taken apart without changing a byte: a splitter
// that finds where each record ends (quoted fields may hold commas, quotes
// and line breaks), the raw fields of a record, their values, and the quoting
// of new fields. Lenient where files are: a quote inside an unquoted field or
// text after a closing quote is kept as field text; a lone CR is field text;
// an unterminated quoted field runs to the end of the input. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::query {

// The UTF-8 byte order mark a file may begin with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Finds record ends in a buffer the caller only appends to until a record is
// taken; scanning resumes where the last call stopped, so feeding a record in
// many small parts costs linear time.
class CsvRecordSplitter {
 public:
  // The length of the first record of `buf`, its line end ("\n" or "\r\n")
  // included; 0 when `buf` holds no complete record yet. With `at_end` the
  // rest of `buf` is the last record (0 only for an empty `buf`). After a
  // record is returned the caller drops it from the front of `buf` and the
  // next call starts afresh.
  std::size_t next(std::string_view buf, bool at_end);

 enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

 private:
  std::size_t scanned_ = 0;
  State state_ = State::kFieldStart;
};

// `record` without its line end, and the line end ("\r\n", "\n" or "").
struct RecordParts {
  std::string_view content;
  std::string_view line_end;
};
RecordParts split_line_end(std::string_view record);

// The raw fields of a record's content (no line end), quotes and all: "a,"b,c""
// gives `a` and `"b,c"`. An empty content is one empty field.
std::vector<std::string_view> split_csv_fields(std::string_view content);

// A raw field's value: the quotes around a quoted field removed and each
// doubled quote inside made one; an unquoted field as it is.
std::string csv_field_value(std::string_view raw);

// `value` as a CSV field: in quotes, with its quotes doubled, when it holds a
// comma, a quote, CR or LF; as it is otherwise.
std::string csv_quote(std::string_view value);

}  // namespace chaxun::query
