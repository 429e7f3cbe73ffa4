// The command line of chaxun-query: options in the GNU style (--name value,
// --name=value, a few short forms, "--" ends the options), checked together.
// Pure; the program's main reads the environment and passes what it found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/kind_detect.h"
#include "query/output.h"

namespace chaxun::query {

struct CommandLine {
  enum class Mode { kLookup, kAnnotate, kCsv, kHelp, kVersion };
  enum class Color { kAuto, kAlways, kNever };
  Mode mode = Mode::kLookup;
  std::vector<std::string> queries;  // look-up mode: the arguments; none reads lines
  std::string input;                 // --input FILE; "" or "-" is standard input
  std::optional<QueryKind> kind;     // --kind; nullopt detects each line's kind
  Format format = Format::kText;
  std::vector<std::string> fields;   // --fields; empty for the format's default
  bool resolve = false;
  bool line_buffered = false;
  std::string column;                // --column N (1-based) or a header name (CSV mode)
  bool header = false;               // --header: the CSV's first record names the columns
  int jobs = 0;                      // --jobs; 0 for one per core
  Color color = Color::kAuto;
  std::string data_dir;
};

// Parses the arguments after the program name. The data directory is --data,
// else `env_data_dir` when not empty, else `default_data_dir`. nullopt, with
// `error` a one-line message, for an unknown option, a missing or bad value,
// an option given twice, or options that do not go together (queries with
// --annotate or --csv, --csv without --column, --column without --csv,
// --fields with --annotate).
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string_view env_data_dir,
                                              std::string_view default_data_dir, std::string& error);

// The --help text.
std::string help_text(std::string_view default_data_dir);

// The --version text.
std::string version_text();

}  // namespace chaxun::query
