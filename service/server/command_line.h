// The command line of chaxun-sites.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// The port the program's lookup hosts point at, set at build time.
int default_port();
// The repository's data/ folder, set at build time.
std::string_view default_data_dir();

struct ListenAddress {
  std::string host;  // as given, IPv6 without its brackets
  int port = 0;      // 0..65535; 0 lets the system pick a free port
};

// "ADDR:PORT" with ADDR a name or an IPv4 literal ("127.0.0.1:8936",
// "localhost:80") or an IPv6 literal in brackets ("[::1]:8936"); PORT is 1 to
// 5 decimal digits, at most 65535. nullopt for anything else: no port, an
// empty address, an IPv6 literal without brackets, blanks, a sign.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

// "ADDR:PORT" again, with brackets around an address that holds a ":".
std::string listen_address_text(const ListenAddress& address);

struct CommandLine {
  enum class Action { kServe, kHelp, kVersion };
  Action action = Action::kServe;
  ListenAddress listen;
  std::string data_dir;
};

// Parses the arguments after the program name: --listen ADDR:PORT,
// --data DIR (each also as --name=value, each at most once), --help,
// --version. Defaults: 127.0.0.1 and default_port(); the data directory is
// `env_data_dir` when it is not empty, else `default_data_dir`. nullopt, with
// `error` a one-line message, for an unknown argument, a missing or bad
// value, or an option given twice.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string_view env_data_dir,
                                              std::string_view default_data_dir, std::string& error);

// The --help text: usage, every option with its default, the environment
// variable, the routes.
std::string help_text(std::string_view default_data_dir);

// The --version line.
std::string version_text();

}  // namespace chaxun::sites
