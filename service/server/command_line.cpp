#include "service/server/command_line.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "text/ascii.h"

namespace chaxun::sites {

int default_port() { return CHAXUN_SITES_PORT; }

std::string_view default_data_dir() { return CHAXUN_DEFAULT_DATA_DIR; }

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  std::string_view host;
  std::string_view port;
  // The bracket form needs ":" right after "]" and a colon inside the brackets. "[::1]:8080" gives
  // host "::1" and port "8080".
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;  // brackets are for IPv6
  } else {
    // Splits at the last colon, and a host still holding a colon is refused. An unbracketed
    // "::1:80" therefore fails.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 needs brackets
  }
  // Control bytes, space, brackets, slash and any byte from 0x7F up are refused in a host.
  const auto bad_host_byte = [](char c) {
    return c <= ' ' || c == '[' || c == ']' || c == '/' || static_cast<unsigned char>(c) >= 0x7F;
  };
  if (host.empty() || std::any_of(host.begin(), host.end(), bad_host_byte)) return std::nullopt;
  // At most five digits keeps stoi from overflowing. Port 0 passes, and the help text says it
  // picks a free port.
  if (port.empty() || port.size() > 5 || !all_ascii_digits(port)) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(port));
  if (number > 65535) return std::nullopt;
  return ListenAddress{std::string(host), number};
}

std::optional<std::chrono::milliseconds> parse_duration(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && is_ascii_digit(text[digits])) ++digits;
  // At most nine digits keeps number * scale within long long: 999999999 h is about 3.6e15 ms.
  if (digits == 0 || digits > 9) return std::nullopt;
  const long long number = std::stoll(std::string(text.substr(0, digits)));
  const std::string_view unit = text.substr(digits);
  long long scale = 0;
  // Units are case-sensitive and required, so "30" or "30S" fail. "10m" gives 10 × 60000 = 600000
  // ms.
  if (unit == "ms") scale = 1;
  else if (unit == "s") scale = 1000;
  else if (unit == "m") scale = 60'000;
  else if (unit == "h") scale = 3'600'000;
  // An unknown unit and a zero duration are both refused.
  if (scale == 0 || number == 0) return std::nullopt;
  return std::chrono::milliseconds(number * scale);
}

bool is_loopback_address(std::string_view ip) {
  const std::string text(ip);
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::optional<std::string> remote_listen_refusal(std::string_view ip, bool allow_remote) {
  if (allow_remote || is_loopback_address(ip)) return std::nullopt;
  // An IPv6 literal is shown in brackets, matching the form --listen accepts.
  const std::string where = ip.find(':') != std::string_view::npos ? "[" + std::string(ip) + "]" : std::string(ip);
  return "refusing to listen on " + where +
         ", beyond loopback: the service has no authentication and resolves any domain name it is sent, so"
         " anyone who reaches it can use it; add --allow-remote to listen there anyway";
}

std::string listen_address_text(const ListenAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string_view env_data_dir,
                                              std::string_view default_data_dir, std::string& error) {
  CommandLine line;
  line.listen = ListenAddress{"127.0.0.1", default_port()};
  bool have_listen = false;
  bool have_data = false;
  bool have_idle_exit = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only arguments starting with "--" are split at "=". "-h=x" stays whole and is reported as
    // unknown.
    if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // These flags may repeat without error. When both --help and --version are given, the last one
    // decides the action.
    if (name == "--help" || name == "-h" || name == "--version" || name == "--no-verify" ||
        name == "--allow-remote") {
      if (value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      if (name == "--no-verify") {
        line.verify = false;
      } else if (name == "--allow-remote") {
        line.allow_remote = true;
      } else {
        line.action = name == "--version" ? CommandLine::Action::kVersion : CommandLine::Action::kHelp;
      }
      continue;
    }
    if (name != "--listen" && name != "--data" && name != "--idle-exit") {
      error = "unknown argument: " + args[i];
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken as the value even if it starts with "--": "--data --help" sets
      // the data directory to "--help".
      value = args[++i];
    }
    // Binds to the flag for this option, so the duplicate check and the mark share one line.
    bool& seen = name == "--listen" ? have_listen : name == "--data" ? have_data : have_idle_exit;
    if (seen) {
      error = name + " is given twice";
      return std::nullopt;
    }
    seen = true;
    if (name == "--listen") {
      const auto address = parse_listen_address(*value);
      if (!address) {
        error = "--listen " + *value + ": expected ADDR:PORT, for example 127.0.0.1:" + std::to_string(default_port()) +
                " or [::1]:" + std::to_string(default_port());
        return std::nullopt;
      }
      line.listen = *address;
      line.listen_given = true;
    } else if (name == "--idle-exit") {
      const auto duration = parse_duration(*value);
      if (!duration) {
        error = "--idle-exit " + *value + ": expected a duration such as 30s, 10m or 1h";
        return std::nullopt;
      }
      line.idle_exit = *duration;
    } else {
      // "--data=" reaches here with an empty value and is refused.
      if (value->empty()) {
        error = "--data needs a directory";
        return std::nullopt;
      }
      line.data_dir = *value;
    }
  }
  // --data wins, then a non-empty environment value, then the given default. An empty environment
  // value counts as unset.
  if (!have_data) line.data_dir = std::string(env_data_dir.empty() ? default_data_dir : env_data_dir);
  return line;
}

std::string help_text(std::string_view default_data_dir) {
  const std::string port = std::to_string(default_port());
  return "Usage: chaxun-sites [--listen ADDR:PORT] [--allow-remote] [--data DIR] [--no-verify]\n"
         "                    [--idle-exit DURATION]\n"
         "\n"
         "The local lookup service of chaxun: answers the program's phone, IP, ID card\n"
         "and postal lookups from open data files, offline.\n"
         "\n"
         "Options:\n"
         "  --listen ADDR:PORT  address and port to listen on (default 127.0.0.1:" + port + ").\n"
         "                      IPv6 literals go in brackets: [::1]:" + port + ". Port 0 picks a\n"
         "                      free port; the line \"listening on ADDR:PORT\" names it.\n"
         "                      Only loopback is listened on unless --allow-remote.\n"
         "  --allow-remote      allow an address beyond loopback (the service has no\n"
         "                      authentication and resolves any name it is sent)\n"
         "  --data DIR          directory of the data files installed by scripts/data\n"
         "                      (default: $CHAXUN_DATA_DIR when set, else the set that\n"
         "                      chaxun-data update installed, else the packaged data,\n"
         "                      else " + std::string(default_data_dir) + ")\n"
         "  --no-verify         do not check the data files against DIR/SHA256SUMS\n"
         "  --idle-exit DURATION  end after DURATION without a request (30s, 10m, 1h)\n"
         "  --help              this text\n"
         "  --version           the version\n"
         "\n"
         "Environment:\n"
         "  CHAXUN_DATA_DIR     the data directory when --data is not given\n"
         "  LISTEN_FDS, LISTEN_PID  a listening socket passed by systemd (socket\n"
         "                      activation): served instead of --listen\n"
         "\n"
         "Routes (pages in code page 936, JSON in UTF-8):\n"
         "  GET  /                      this service's index: routes and data report\n"
         "  GET  /search.asp            mobile number (action=mobile&mobile=)\n"
         "  GET  /iii.asp               area code (title=)\n"
         "  GET  /ips.asp               IP address or domain (ip=)\n"
         "  GET  /tools/getmyip.php     the caller's own address\n"
         "  GET  /idsearch/index.asp    resident ID card number (action=idcard&userid=)\n"
         "  GET  /post/search.asp       postal code or place (area=)\n"
         "  POST /post/Search.aspx      postal codes of places (region, city, county, address)\n"
         "  GET  /api/mobile?number=    JSON: mobile number\n"
         "  GET  /api/area-code?code=   JSON: area code\n"
         "  GET  /api/ip?ip=            JSON: IP address or domain\n"
         "  GET  /api/idcard?id=        JSON: ID card number\n"
         "  GET  /api/postal?q=         JSON: postal code or place\n"
         "\n"
         "At start the service loads every data file and prints one line per file (its\n"
         "records, or that it is not installed), checks each against SHA256SUMS, then\n"
         "prints \"listening on ADDR:PORT\". A truncated, corrupt or altered data file\n"
         "stops it with status 1. SIGHUP loads the data directory again and swaps it in\n"
         "(a failed load keeps the data in use). SIGINT or SIGTERM end it.\n";
}

std::string version_text() { return std::string("chaxun-sites ") + CHAXUN_VERSION + "\n"; }

}  // namespace chaxun::sites
