// Whole CSV files read into memory: the region-code table and the postal-code
// table of the lookup service are both small UTF-8 CSV files with a header row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// The data rows of a CSV file whose header matched, each with exactly as many
// fields as the header.
struct CsvTable {
  std::vector<std::vector<std::string>> rows;
};

// Parses `bytes` (the contents of the file `name`) as CSV: an optional UTF-8
// byte-order mark, then a header row that must equal `header` field by field,
// then data rows of the same width. CR, LF and CRLF (also "\r\r\n") end rows;
// blank lines are skipped; fields may be quoted ("" for a quote inside);
// blanks around unquoted fields are dropped. Never throws.
//
// nullopt, with `error` naming `name` and saying what is wrong, when: the
// bytes are empty; they hold a zero byte; the header differs (the message
// shows the expected header); a row has another number of fields (the
// message gives its row number, counting the header as row 1); a quoted field
// is not closed or is followed by other bytes; there is no data row.
std::optional<CsvTable> parse_csv(std::string_view bytes, const std::string& name,
                                  const std::vector<std::string_view>& header, std::string& error);

// Maps the file at `path` and parses it as above; nullopt with `error` naming
// the file when it cannot be read or parsed.
std::optional<CsvTable> read_csv_file(const std::string& path, const std::vector<std::string_view>& header,
                                      std::string& error);

}  // namespace chaxun::sites
