/*
 * Parses chaxun-query's arguments in two stages. The loop in parse_command_line sorts each
 * argument into a query, the "--" end marker, or an option from kOptions. It takes the option's
 * value from "=", from the attached short form or from the next argument, and hands it to apply,
 * which checks it and stores it in the CommandLine. After the loop the options are checked against
 * each other, and only then is the data directory filled in. Each option is recorded by its long
 * name, so its long and short spellings count as one option. help_text and version_text only build
 * strings.
 */
#include "query/command_line.h"

#include <charconv>
#include <set>

#include "text/ascii.h"

namespace chaxun::query {
namespace {

// One accepted option: its long spelling, its one-letter form or 0 for none, and whether it needs
// a value.
struct Option {
  std::string_view name;
  char short_name;
  bool takes_value;
};

// Both finders search this table, and apply's branches match these long names. A name added here
// with no branch in apply is accepted and changes nothing.
constexpr Option kOptions[] = {
    {"--kind", 'k', true},       {"--format", 'f', true},        {"--fields", 'F', true},
    {"--input", 'i', true},      {"--resolve", 0, false},         {"--annotate", 'a', false},
    {"--line-buffered", 0, false}, {"--csv", 0, false},           {"--column", 'c', true},
    {"--header", 0, false},      {"--jobs", 'j', true},           {"--color", 0, true},
    {"--data", 0, true},         {"--help", 'h', false},          {"--version", 'V', false},
};

const Option* find_long(std::string_view name) {
  for (const Option& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// Comparing against 0 first keeps a NUL byte from matching the options that have no short form.
const Option* find_short(char c) {
  for (const Option& o : kOptions) {
    if (o.short_name != 0 && o.short_name == c) return &o;
  }
  return nullptr;
}

// Stores one option's value in `line`, or sets `error` and returns false. Flags arrive with an
// empty value. A name that no branch matches leaves `line` as it was and succeeds.
bool apply(CommandLine& line, std::string_view name, const std::string& value, std::string& error) {
  if (name == "--kind") {
    // "auto" leaves kind as nullopt, so each query's kind is detected on its own.
    if (value == "auto") return true;
    line.kind = parse_kind_name(value);
    if (!line.kind) error = "--kind " + value + ": expected auto, mobile, area-code, ip, idcard or postal";
  } else if (name == "--format") {
    const auto format = parse_format(value);
    if (format) line.format = *format;
    else error = "--format " + value + ": expected text, json, csv or tsv";
  } else if (name == "--fields") {
    auto fields = parse_fields(value);
    if (fields) line.fields = std::move(*fields);
    else error = "--fields " + value + ": expected names separated by commas, such as input,province,isp";
  } else if (name == "--input") {
    if (value.empty()) error = "--input needs a file name";
    line.input = value;
  } else if (name == "--column") {
    if (value.empty()) error = "--column needs a number or a header name";
    line.column = value;
  } else if (name == "--jobs") {
    int jobs = 0;
    // from_chars accepts a leading minus and stops at the first non-digit. The end check, the 1 to
    // 256 range and all_ascii_digits together accept only plain digits: "8" passes, while "-3",
    // "4x", "300" and an overflowing "99999999999" are rejected.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 256 || !all_ascii_digits(value))
      error = "--jobs " + value + ": expected a number from 1 to 256";
    line.jobs = jobs;
  } else if (name == "--color") {
    if (value == "auto") line.color = CommandLine::Color::kAuto;
    else if (value == "always") line.color = CommandLine::Color::kAlways;
    else if (value == "never") line.color = CommandLine::Color::kNever;
    else error = "--color " + value + ": expected auto, always or never";
  } else if (name == "--data") {
    if (value.empty()) error = "--data needs a directory";
    line.data_dir = value;
  } else if (name == "--resolve") {
    line.resolve = true;
  } else if (name == "--annotate") {
    line.mode = CommandLine::Mode::kAnnotate;
  } else if (name == "--csv") {
    line.mode = CommandLine::Mode::kCsv;
  } else if (name == "--line-buffered") {
    line.line_buffered = true;
  } else if (name == "--header") {
    line.header = true;
  }
  return error.empty();
}

}  // namespace

// Options and queries may be mixed in any order until "--". After it, every argument is a query,
// even one that starts with '-'.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string_view env_data_dir,
                                              std::string_view default_data_dir, std::string& error) {
  CommandLine line;
  std::set<std::string_view> seen;
  bool help = false;
  bool version = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", an empty argument and anything not starting with '-' are queries.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      line.queries.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const Option* option = nullptr;
    std::optional<std::string> value;
    if (arg.starts_with("--")) {
      // For "--kind=ip" the name is "--kind" and the value is "ip". Without '=', npos makes substr
      // take the whole argument and value stays empty, so the value may come from the next
      // argument.
      const std::size_t equals = arg.find('=');
      option = find_long(std::string_view(arg).substr(0, equals));
      if (equals != std::string::npos) value = arg.substr(equals + 1);
    } else {
      // Short options cannot be bundled. "-kip" is --kind with the value "ip", but "-ah" has bytes
      // after a flag and becomes an unknown option.
      option = find_short(arg[1]);
      if (arg.size() > 2) {
        if (option == nullptr || !option->takes_value) option = nullptr;
        else value = arg.substr(2);
      }
    }
    if (option == nullptr) {
      // A negative number is no option, but neither is it a query anyone means.
      error = "unknown option: " + arg;
      return std::nullopt;
    }
    if (!option->takes_value && value) {
      error = std::string(option->name) + " takes no value";
      return std::nullopt;
    }
    // A value-taking option written without "=" uses up the next argument whatever it looks like,
    // so "--input -" names standard input.
    if (option->takes_value && !value) {
      if (i + 1 >= args.size()) {
        error = std::string(option->name) + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    // Keyed by the long name, which views static strings in kOptions. So "-k ip --kind mobile"
    // counts as a repeat.
    if (!seen.insert(option->name).second) {
      error = std::string(option->name) + " is given twice";
      return std::nullopt;
    }
    // --help and --version skip apply and the checks after the loop. An error in a later argument
    // still ends the parse.
    if (option->name == "--help") {
      help = true;
      continue;
    }
    if (option->name == "--version") {
      version = true;
      continue;
    }
    if (!apply(line, option->name, value.value_or(std::string()), error)) return std::nullopt;
  }
  if (help || version) {
    // Help wins when both are given, and none of the conflicts below is checked for them.
    line.mode = help ? CommandLine::Mode::kHelp : CommandLine::Mode::kVersion;
    return line;
  }
  // Checked by the options seen rather than by mode, because each of these flags overwrites mode
  // and only the last one would show.
  if (seen.count("--annotate") && seen.count("--csv")) {
    error = "--annotate and --csv cannot be used together";
    return std::nullopt;
  }
  if (line.mode != CommandLine::Mode::kLookup && !line.queries.empty()) {
    error = std::string(line.mode == CommandLine::Mode::kAnnotate ? "--annotate" : "--csv") +
            " reads standard input or --input FILE, not arguments: " + line.queries.front();
    return std::nullopt;
  }
  if (!line.queries.empty() && seen.count("--input")) {
    error = "give queries as arguments or with --input FILE, not both";
    return std::nullopt;
  }
  if (line.mode == CommandLine::Mode::kCsv && line.column.empty()) {
    error = "--csv needs --column N or --column NAME";
    return std::nullopt;
  }
  if (line.mode != CommandLine::Mode::kCsv && (seen.count("--column") || seen.count("--header"))) {
    error = std::string(seen.count("--column") ? "--column" : "--header") + " is for --csv";
    return std::nullopt;
  }
  if (line.mode == CommandLine::Mode::kAnnotate && (seen.count("--fields") || seen.count("--format"))) {
    error = std::string(seen.count("--fields") ? "--fields" : "--format") + " does not apply to --annotate";
    return std::nullopt;
  }
  if (line.mode == CommandLine::Mode::kCsv && seen.count("--format")) {
    error = "--format does not apply to --csv (the output is the CSV with columns added)";
    return std::nullopt;
  }
  // A column that is not all digits is a header name, so it needs a header record: "--column
  // phone" implies --header.
  if (line.mode == CommandLine::Mode::kCsv && !all_ascii_digits(line.column)) line.header = true;
  if (line.mode == CommandLine::Mode::kCsv && all_ascii_digits(line.column)) {
    // The length limit keeps stoi within an int. "0" and "000" fail the lower bound, so columns
    // count from 1.
    if (line.column.size() > 6 || std::stoi(line.column) < 1) {
      error = "--column " + line.column + ": columns count from 1";
      return std::nullopt;
    }
  }
  // --data wins. An empty environment value counts as unset, leaving default_data_dir.
  if (line.data_dir.empty()) line.data_dir = std::string(env_data_dir.empty() ? default_data_dir : env_data_dir);
  return line;
}

// The default data directory passed in is spliced into the --data entry, so the help names that
// path.
std::string help_text(std::string_view default_data_dir) {
  return "Usage: chaxun-query [OPTION]... [QUERY]...\n"
         "  or:  chaxun-query --annotate [OPTION]... < TEXT\n"
         "  or:  chaxun-query --csv --column N|NAME [OPTION]... < FILE.csv\n"
         "\n"
         "Looks up Chinese mobile numbers, area codes, IP addresses, domains, resident ID\n"
         "card numbers, postal codes and place names in the open data of chaxun-sites,\n"
         "in-process and offline. Each QUERY is answered on one line; with no QUERY each\n"
         "line of standard input (or of --input FILE) is, in order.\n"
         "\n"
         "Look-up mode:\n"
         "  -k, --kind=KIND        auto (default), mobile, area-code, ip, idcard or postal\n"
         "  -f, --format=FORMAT    text (default), json (JSON Lines), csv or tsv\n"
         "  -F, --fields=LIST      the fields to write, in order: input, kind, ok, answer,\n"
         "                         error, or a field of the JSON answer (province, isp,\n"
         "                         card_type, second.isp, results.postal_code, ...)\n"
         "      --resolve          look domain names up in DNS (off: a domain answers\n"
         "                         that it was not looked up)\n"
         "\n"
         "Annotate mode:\n"
         "  -a, --annotate         copy standard input to standard output, adding a short\n"
         "                         answer in brackets after each IP address, mobile\n"
         "                         number and ID card number; every other byte unchanged\n"
         "      --line-buffered    write each line as soon as it is complete (the default\n"
         "                         when standard output is a terminal)\n"
         "\n"
         "CSV mode:\n"
         "      --csv              read a CSV file (RFC 4180) and write it back with the\n"
         "                         answer's fields appended to each record\n"
         "  -c, --column=N|NAME    the column holding the queries: a number from 1, or a\n"
         "                         name in the header record\n"
         "      --header           the first record is a header (implied by a NAME)\n"
         "\n"
         "Common options:\n"
         "  -i, --input=FILE       read FILE instead of standard input\n"
         "  -j, --jobs=N           worker threads (default: one per core); the output\n"
         "                         keeps the input's order\n"
         "      --color=WHEN       colour text output: auto (default: on a terminal, not\n"
         "                         with NO_COLOR set), always or never\n"
         "      --data=DIR         directory of the data files installed by scripts/data\n"
         "                         (default: $CHAXUN_DATA_DIR when set, else the set\n"
         "                         that chaxun-data update installed, else the packaged\n"
         "                         data, else " + std::string(default_data_dir) + ")\n"
         "  -h, --help             display this help and exit\n"
         "  -V, --version          output version information and exit\n"
         "\n"
         "Exit status: 0 when every query was answered, 1 when some were not, 2 on a\n"
         "usage error or trouble (a data file that does not read, an unreadable input,\n"
         "a failed write). Messages go to standard error.\n"
         "\n"
         "Examples:\n"
         "  chaxun-query 13912345678 114.114.114.114 110101199003071233 100000\n"
         "  chaxun-query --format=json --input numbers.txt > answers.jsonl\n"
         "  tail -f access.log | chaxun-query --annotate\n"
         "  chaxun-query --csv --column phone --fields province,city,card_type < in.csv\n"
         "\n"
         "Full documentation: man chaxun-query\n";
}

// The program name, the CHAXUN_VERSION macro's text and a line feed.
std::string version_text() {
  return std::string("chaxun-query ") + CHAXUN_VERSION + "\n";
}

}  // namespace chaxun::query
