// chaxun-query: the lookups of chaxun-sites on the command line, for many
// queries at once. Reads arguments, lines, free text (--annotate) or a CSV
// file (--csv) and writes the answers to standard output; messages go to
// standard error only.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "query/annotate.h"
#include "query/command_line.h"
#include "query/csv_record.h"
#include "query/engine.h"
#include "query/output.h"
#include "query/pipeline.h"
#include "datadir/data_dir.h"

using namespace chaxun::query;

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kLongestQuery = 64 * 1024;  // longer lines are cut: no query is that long
constexpr int kUsage = 2;

void message(const std::string& text) { std::cerr << "chaxun-query: " << text << "\n"; }

// Standard input or an opened file; closes what it opened.
class Input {
 public:
  bool open(const std::string& path) {
    if (path.empty() || path == "-") return true;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      message("cannot open " + path + ": " + std::strerror(errno));
      return false;
    }
    owned_ = true;
    return true;
  }
  ~Input() {
    if (owned_) ::close(fd_);
  }
  // Appends what one read gives; false at the end of the input. Throws on a read error.
  bool read_more(std::string& buf) {
    const std::size_t old = buf.size();
    buf.resize(old + kReadBlock);
    ssize_t n;
    do {
      n = ::read(fd_, buf.data() + old, kReadBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      buf.resize(old);
      throw std::runtime_error(std::string("read error: ") + std::strerror(errno));
    }
    buf.resize(old + static_cast<std::size_t>(n));
    return n > 0;
  }

 private:
  int fd_ = 0;
  bool owned_ = false;
};

bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void flush_messages(const Engine& engine) {
  for (const std::string& m : engine.take_messages()) message(m);
}

// Writes a batch's output after the messages its answers raised.
WriteBatch writer(const Engine& engine) {
  return [&engine](std::string_view out) {
    flush_messages(engine);
    return write_all(out);
  };
}

// The exit status at the end of a run that stopped with `error` ("" when it
// did not) and had unanswered queries or not.
int exit_status(const Engine& engine, const std::string& error, bool unanswered) {
  flush_messages(engine);
  if (!error.empty()) {
    message(error);
    return kUsage;
  }
  if (engine.data_failed()) return kUsage;
  return unanswered ? 1 : 0;
}

// Whole lines from the input, at most kBatchLines a batch, never waiting for
// more input while a complete line is at hand; a line longer than
// kLongestQuery keeps its first kLongestQuery bytes. A UTF-8 byte order mark
// at the start is dropped.
class LineBatches {
 public:
  static constexpr std::size_t kBatchLines = 4096;

  explicit LineBatches(Input& input) : input_(input) {}
  bool next(std::string& batch) {
    while (true) {
      const std::string_view held = std::string_view(carry_).substr(pos_);
      if (skipping_) {
        const std::size_t end = held.find('\n');
        pos_ += end == std::string_view::npos ? held.size() : end + 1;
        skipping_ = end == std::string_view::npos;
      }
      const std::string_view rest = std::string_view(carry_).substr(pos_);
      std::size_t cut = 0;
      std::size_t lines = 0;
      for (std::size_t at; lines < kBatchLines && (at = rest.find('\n', cut)) != std::string_view::npos; ++lines) {
        cut = at + 1;
      }
      if (lines > 0 || (ended_ && !rest.empty())) {
        if (lines == 0) cut = rest.size();
        batch.assign(rest.substr(0, cut));
        pos_ += cut;
        return !(ended_ && pos_ == carry_.size());
      }
      if (ended_) return false;
      if (rest.size() > kLongestQuery) {
        batch.assign(rest.substr(0, kLongestQuery));
        batch += '\n';
        pos_ = carry_.size();
        skipping_ = true;
        return true;
      }
      carry_.erase(0, pos_);
      pos_ = 0;
      ended_ = !input_.read_more(carry_);
      if (first_ && (carry_.size() >= kUtf8Bom.size() || ended_)) {
        // A byte order mark (a file saved by Notepad) is no part of the first query.
        if (std::string_view(carry_).starts_with(kUtf8Bom)) carry_.erase(0, kUtf8Bom.size());
        first_ = false;
      }
    }
  }

 private:
  Input& input_;
  std::string carry_;
  std::size_t pos_ = 0;  // carry_[0, pos_) is handed out
  bool ended_ = false;
  bool skipping_ = false;
  bool first_ = true;
};

int run_lookup(const CommandLine& line, const Engine& engine, const FormatOptions& format, int jobs) {
  std::atomic<bool> unanswered{false};
  const bool with_summary = uses_summary(format);
  // Only text lays out a batch as one table; the other formats write each
  // answer as soon as it is made, so that one answer's buffers are reused
  // for the next instead of a batch's worth being held.
  const bool whole_batch = format.format == Format::kText;
  const auto answer_lines = [&](std::string_view batch, std::string& out) {
    std::vector<Item> items;
    std::size_t start = 0;
    while (start < batch.size()) {
      std::size_t end = batch.find('\n', start);
      if (end == std::string_view::npos) end = batch.size();
      std::string_view text = batch.substr(start, end - start);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      const QueryKind kind = line.kind ? *line.kind : detect_kind(text);
      Item item{text, engine.answer(kind, text, with_summary)};
      if (!item.answer.ok) unanswered = true;
      if (whole_batch) {
        items.push_back(std::move(item));
      } else {
        format_items(std::span(&item, 1), format, out);
      }
      start = end + 1;
    }
    if (whole_batch) format_items(items, format, out);
  };
  if (!write_all(format_header(format))) return kUsage;
  std::string error;
  if (!line.queries.empty()) {
    std::vector<Item> items;
    for (const std::string& query : line.queries) {
      const QueryKind kind = line.kind ? *line.kind : detect_kind(query);
      items.push_back(Item{query, engine.answer(kind, query, with_summary)});
      if (!items.back().answer.ok) unanswered = true;
    }
    std::string out;
    format_items(items, format, out);
    flush_messages(engine);
    if (!write_all(out)) error = "write failed";
  } else {
    Input input;
    if (!input.open(line.input)) return kUsage;
    LineBatches batches(input);
    error = run_ordered(
        jobs, [&](std::string& batch) { return batches.next(batch); }, answer_lines,
        writer(engine));
  }
  return exit_status(engine, error, unanswered);
}

int run_annotate(const CommandLine& line, const Engine& engine, int jobs) {
  Input input;
  if (!input.open(line.input)) return kUsage;
  const TokenAnswer answer = [&](TokenKind kind, std::string_view token) { return engine.token_answer(kind, token); };
  std::string error;
  try {
    if (jobs < 2) {
      Annotator annotator(answer);
      std::string buf;
      std::string out;
      for (bool more = true; more;) {
        buf.clear();
        more = input.read_more(buf);
        out.clear();
        annotator.feed(buf, out);
        if (!more) annotator.finish(out);
        flush_messages(engine);
        if (!write_all(out)) {
          error = "write failed";
          break;
        }
      }
    } else {
      // Each batch is cut after a line feed (or, in a longer stretch, after a
      // byte no token holds) and carries the two bytes before it.
      std::string carry;
      std::string context = "\n\n";
      bool ended = false;
      const auto next = [&](std::string& batch) {
        while (true) {
          if (!ended) ended = !input.read_more(carry);
          std::size_t cut = carry.rfind('\n');
          if (cut == std::string::npos && carry.size() >= 4 * kReadBlock) {
            for (std::size_t i = carry.size(); i-- > 0;) {
              if (is_annotate_cut_byte(carry[i])) {
                cut = i;
                break;
              }
            }
          }
          if (cut == std::string::npos && !ended) continue;
          cut = ended ? carry.size() : cut + 1;
          batch = context;
          batch.append(carry, 0, cut);
          context.assign(batch, batch.size() - 2, 2);
          carry.erase(0, cut);
          return !ended;
        }
      };
      const auto work = [&](std::string_view batch, std::string& out) {
        Annotator annotator(answer);
        annotator.set_context(batch.substr(0, 2));
        annotator.feed(batch.substr(2), out);
        annotator.finish(out);
      };
      error = run_ordered(jobs, next, work, writer(engine));
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  return exit_status(engine, error, false);
}

int run_csv(const CommandLine& line, const Engine& engine, int jobs) {
  Input input;
  if (!input.open(line.input)) return kUsage;
  static const std::vector<std::string> kDefault = {"kind", "answer", "error"};
  const std::vector<std::string>& fields = line.fields.empty() ? kDefault : line.fields;
  std::atomic<bool> unanswered{false};
  std::size_t column = 0;  // 0-based
  bool by_number = true;
  if (!line.column.empty() && line.column.find_first_not_of("0123456789") == std::string::npos) {
    column = static_cast<std::size_t>(std::stoul(line.column)) - 1;
  } else {
    by_number = false;
  }

  std::string buf;
  bool ended = false;
  CsvRecordSplitter splitter;
  // The next whole record from the input, or "" at the end.
  const auto next_record = [&](std::string& record) {
    while (true) {
      const std::size_t n = splitter.next(buf, ended);
      if (n > 0) {
        record.assign(buf, 0, n);
        buf.erase(0, n);
        return;
      }
      if (ended) {
        record.clear();
        return;
      }
      ended = !input.read_more(buf);
    }
  };
  const auto enrich = [&](std::string_view record, bool first, std::string& out) {
    const RecordParts parts = split_line_end(record);
    std::string_view content = parts.content;
    const bool bom = first && content.starts_with(kUtf8Bom);
    const std::vector<std::string_view> raw = split_csv_fields(bom ? content.substr(kUtf8Bom.size()) : content);
    Item item{{}, {}};
    std::string value;
    if (column < raw.size()) {
      value = csv_field_value(raw[column]);
      const QueryKind kind = line.kind ? *line.kind : detect_kind(value);
      item = Item{value, engine.answer(kind, value)};
    } else {
      item.answer.error = "the record has no column " + std::to_string(column + 1);
    }
    if (!item.answer.ok) unanswered = true;
    out.append(content);
    for (const std::string& field : fields) {
      out += ',';
      out += csv_quote(field_value(item, field));
    }
    out.append(parts.line_end);
  };

  std::string error;
  try {
    std::string record;
    next_record(record);
    bool first = true;
    if (line.header && !record.empty()) {
      const RecordParts parts = split_line_end(record);
      std::string_view content = parts.content;
      if (content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
      const std::vector<std::string_view> names = split_csv_fields(content);
      if (!by_number) {
        bool found = false;
        for (std::size_t i = 0; i < names.size() && !found; ++i) {
          if (csv_field_value(names[i]) == line.column) {
            column = i;
            found = true;
          }
        }
        if (!found) {
          message("no column named " + line.column + " in the header record");
          return kUsage;
        }
      }
      std::string out(parts.content);
      for (const std::string& field : fields) out += "," + csv_quote(field);
      out.append(parts.line_end);
      if (!write_all(out)) {
        message("write failed");
        return kUsage;
      }
      next_record(record);
      first = false;
    }
    if (!record.empty()) {
      std::string out;
      enrich(record, first, out);
      if (!write_all(out)) throw std::runtime_error("write failed");
    }
    // The rest in batches of whole records.
    const auto next = [&](std::string& batch) {
      std::string one;
      while (batch.size() < kReadBlock / 4) {
        next_record(one);
        if (one.empty()) return false;
        batch += one;
      }
      return true;
    };
    const auto work = [&](std::string_view batch, std::string& out) {
      CsvRecordSplitter records;
      while (!batch.empty()) {
        const std::size_t n = records.next(batch, true);
        enrich(batch.substr(0, n), false, out);
        batch.remove_prefix(n);
      }
    };
    error = run_ordered(jobs, next, work, writer(engine));
  } catch (const std::exception& e) {
    error = e.what();
  }
  return exit_status(engine, error, unanswered);
}

}  // namespace

int main(int argc, char** argv) {
  const char* env_data_dir = std::getenv("CHAXUN_DATA_DIR");
  std::string error;
  // Without --data, the data directory is chosen as chaxun-sites chooses it.
  const std::string default_dir = chaxun::data::data_dir_for_this_run(std::nullopt, CHAXUN_DEFAULT_DATA_DIR);
  const auto line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                       env_data_dir != nullptr ? env_data_dir : "", default_dir, error);
  if (!line) {
    message(error + "\nTry 'chaxun-query --help' for more information.");
    return kUsage;
  }
  if (line->mode == CommandLine::Mode::kHelp) {
    std::cout << help_text(CHAXUN_DEFAULT_DATA_DIR);
    return 0;
  }
  if (line->mode == CommandLine::Mode::kVersion) {
    std::cout << version_text();
    return 0;
  }
  const bool terminal = ::isatty(1) == 1;
  const char* no_color = std::getenv("NO_COLOR");
  FormatOptions format;
  format.format = line->format;
  format.fields = line->fields;
  format.color = line->format == Format::kText && (no_color == nullptr || *no_color == '\0') &&
                 (line->color == CommandLine::Color::kAlways || (line->color == CommandLine::Color::kAuto && terminal));
  int jobs = line->jobs > 0 ? line->jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Batches read ahead would hold back complete lines while the input waits.
  if (line->line_buffered || terminal) jobs = 1;

  const Engine engine(line->data_dir, line->resolve);
  switch (line->mode) {
    case CommandLine::Mode::kAnnotate: return run_annotate(*line, engine, jobs);
    case CommandLine::Mode::kCsv: return run_csv(*line, engine, jobs);
    default: return run_lookup(*line, engine, format, jobs);
  }
}
