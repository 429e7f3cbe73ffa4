// The command line of chaxun-sites.
#pragma once

#include <chrono>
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

// A duration: decimal digits and a unit, "ms", "s", "m" or "h" ("500ms",
// "30s", "10m", "2h"). nullopt for anything else (no unit, a sign, blanks,
// zero, more than 9 digits).
std::optional<std::chrono::milliseconds> parse_duration(std::string_view text);

// True when `ip` is a loopback address literal: 127.0.0.0/8, ::1, or
// ::ffff:127.x.x.x. Names (even "localhost") are false: the caller asks
// about the address actually bound.
bool is_loopback_address(std::string_view ip);

// Why the service must not listen on `ip` (an address literal): a message
// for any address beyond loopback unless `allow_remote`; nullopt when it may.
std::optional<std::string> remote_listen_refusal(std::string_view ip, bool allow_remote);

struct CommandLine {
  enum class Action { kServe, kHelp, kVersion };
  Action action = Action::kServe;
  ListenAddress listen;
  bool listen_given = false;  // --listen was on the command line
  std::string data_dir;
  bool verify = true;          // false: --no-verify
  bool allow_remote = false;   // --allow-remote
  std::chrono::milliseconds idle_exit{0};  // --idle-exit; 0: never
};

// Parses the arguments after the program name: --listen ADDR:PORT,
// --data DIR, --idle-exit DURATION (each also as --name=value, each at most
// once), --no-verify, --allow-remote, --help, --version. Defaults: 127.0.0.1
// and default_port(); the data directory is `env_data_dir` when it is not
// empty, else `default_data_dir`. nullopt, with `error` a one-line message,
// for an unknown argument, a missing or bad value, a value given to a flag,
// or an option given twice.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string_view env_data_dir,
                                              std::string_view default_data_dir, std::string& error);

// The --help text: usage, every option with its default, the environment
// variable, the routes.
std::string help_text(std::string_view default_data_dir);

// The --version line.
std::string version_text();

}  // namespace chaxun::sites
