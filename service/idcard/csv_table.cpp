/*
 * Parses a CSV text held in memory with libcsv and keeps its data rows. parse_csv first rejects
 * empty input and zero bytes and strips a UTF-8 byte-order mark, then runs one strict parser over
 * all the bytes. Its callbacks fill a Collector: on_field gathers the fields of a row, and on_row
 * checks the first row against the expected header and each later row's width. A problem recorded
 * by the callbacks is reported before any parser error.
 */
#include "service/idcard/csv_table.h"

#include <csv.h>

#include <cstring>
#include <memory>

#include "service/common/mapped_file.h"

namespace chaxun::sites {
namespace {

// Collects fields and rows from libcsv's callbacks and checks each row's
// width as soon as it ends, so a file of one huge broken row stops early.
struct Collector {
  // Set by parse_csv before parsing; it points to the caller's header, which lives through the
  // whole parse.
  const std::vector<std::string_view>* header = nullptr;
  std::vector<std::string> row;
  CsvTable table;
  std::size_t row_number = 0;  // rows ended so far, the header included
  std::string problem;         // set on the first bad row; later rows are ignored
};

void on_field(void* field, std::size_t length, void* data) {
  auto* c = static_cast<Collector*>(data);
  if (!c->problem.empty()) return;
  // A null field pointer is stored as an empty field.
  c->row.emplace_back(field == nullptr ? "" : std::string(static_cast<const char*>(field), length));
}

void on_row(int, void* data) {
  auto* c = static_cast<Collector*>(data);
  if (!c->problem.empty()) return;
  ++c->row_number;
  const auto& header = *c->header;
  // The header row must match field by field, and it is never kept in rows.
  if (c->row_number == 1) {
    bool same = c->row.size() == header.size();
    for (std::size_t i = 0; same && i < header.size(); ++i) same = c->row[i] == header[i];
    if (!same) {
      std::string expected;
      // For the header {"code", "name"}, the message reads wrong header row (expected
      // "code,name").
      for (std::size_t i = 0; i < header.size(); ++i) expected += (i ? "," : "") + std::string(header[i]);
      c->problem = "wrong header row (expected \"" + expected + "\")";
    }
  } else if (c->row.size() != header.size()) {
    c->problem = "row " + std::to_string(c->row_number) + " has " + std::to_string(c->row.size()) +
                 " fields instead of " + std::to_string(header.size()) + " (truncated or damaged file?)";
  } else {
    c->table.rows.push_back(std::move(c->row));
  }
  // The moved-from row is left in an unspecified state; clear makes it empty for the next row's
  // fields.
  c->row.clear();
}

// Owns one libcsv parser.
struct Parser {
  csv_parser p{};
  bool ready = false;
  ~Parser() {
    // csv_free runs only after csv_init has succeeded.
    if (ready) csv_free(&p);
  }
};

}  // namespace

std::optional<CsvTable> parse_csv(std::string_view bytes, const std::string& name,
                                  const std::vector<std::string_view>& header, std::string& error) {
  if (bytes.empty()) {
    error = name + ": empty file";
    return std::nullopt;
  }
  // A zero byte marks the input as binary, not CSV.
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
    error = name + ": holds a zero byte (not a CSV text file)";
    return std::nullopt;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  Parser parser;
  if (csv_init(&parser.p, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    error = name + ": cannot start the CSV parser";
    return std::nullopt;
  }
  parser.ready = true;
  Collector collector;
  collector.header = &header;
  const std::size_t used = csv_parse(&parser.p, bytes.data(), bytes.size(), on_field, on_row, &collector);
  // csv_fini runs only when every byte was consumed. It ends a last row that has no line end, so
  // that row is also checked and kept.
  const bool parsed = used == bytes.size() && csv_fini(&parser.p, on_field, on_row, &collector) == 0;
  // Once a problem is set the callbacks ignore the rest, and its message is the more precise one.
  if (!collector.problem.empty()) {
    error = name + ": " + collector.problem;
    return std::nullopt;
  }
  if (!parsed) {
    // This names the row that was being read: for example, a header and two good rows followed by
    // an unclosed quote gives "near row 4".
    error = name + ": not valid CSV near row " + std::to_string(collector.row_number + 1) + " (" +
            csv_strerror(csv_error(&parser.p)) + ")";
    return std::nullopt;
  }
  if (collector.table.rows.empty()) {
    // A row_number of 0 means no row ever ended, as with input of blank lines only.
    error = name + (collector.row_number == 0 ? ": no header row" : ": no data rows after the header");
    return std::nullopt;
  }
  return std::move(collector.table);
}

std::optional<CsvTable> read_csv_file(const std::string& path, const std::vector<std::string_view>& header,
                                      std::string& error) {
  auto file = MappedFile::open(path, error);
  if (!file) return std::nullopt;
  // Offset 0 with the file's own size always lies inside, so the fallback to an empty view is
  // never taken.
  const auto all = file->view().bytes(0, file->size());
  return parse_csv(all.value_or(std::string_view()), path, header, error);
}

}  // namespace chaxun::sites
