#include "service/server/command_line.h"

#include <algorithm>

#include "text/ascii.h"

namespace chaxun::sites {

int default_port() { return CHAXUN_SITES_PORT; }

std::string_view default_data_dir() { return CHAXUN_DEFAULT_DATA_DIR; }

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;  // brackets are for IPv6
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 needs brackets
  }
  const auto bad_host_byte = [](char c) {
    return c <= ' ' || c == '[' || c == ']' || c == '/' || static_cast<unsigned char>(c) >= 0x7F;
  };
  if (host.empty() || std::any_of(host.begin(), host.end(), bad_host_byte)) return std::nullopt;
  if (port.empty() || port.size() > 5 || !all_ascii_digits(port)) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(port));
  if (number > 65535) return std::nullopt;
  return ListenAddress{std::string(host), number};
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h" || name == "--version") {
      if (value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      line.action = name == "--version" ? CommandLine::Action::kVersion : CommandLine::Action::kHelp;
      continue;
    }
    if (name != "--listen" && name != "--data") {
      error = "unknown argument: " + args[i];
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    bool& seen = name == "--listen" ? have_listen : have_data;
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
    } else {
      if (value->empty()) {
        error = "--data needs a directory";
        return std::nullopt;
      }
      line.data_dir = *value;
    }
  }
  if (!have_data) line.data_dir = std::string(env_data_dir.empty() ? default_data_dir : env_data_dir);
  return line;
}

std::string help_text(std::string_view default_data_dir) {
  const std::string port = std::to_string(default_port());
  return "Usage: chaxun-sites [--listen ADDR:PORT] [--data DIR]\n"
         "\n"
         "The local lookup service of chaxun: answers the program's phone, IP, ID card\n"
         "and postal lookups from open data files, offline.\n"
         "\n"
         "Options:\n"
         "  --listen ADDR:PORT  address and port to listen on (default 127.0.0.1:" + port + ").\n"
         "                      IPv6 literals go in brackets: [::1]:" + port + ". Port 0 picks a\n"
         "                      free port; the line \"listening on ADDR:PORT\" names it.\n"
         "                      Only loopback is listened on unless told otherwise.\n"
         "  --data DIR          directory of the data files installed by scripts/data\n"
         "                      (default: $CHAXUN_DATA_DIR when set, else\n"
         "                      " + std::string(default_data_dir) + ")\n"
         "  --help              this text\n"
         "  --version           the version\n"
         "\n"
         "Environment:\n"
         "  CHAXUN_DATA_DIR     the data directory when --data is not given\n"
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
         "records, or that it is not installed), then \"listening on ADDR:PORT\". A\n"
         "truncated or corrupt data file stops it with status 1. SIGINT or SIGTERM end it.\n";
}

std::string version_text() { return std::string("chaxun-sites ") + CHAXUN_VERSION + "\n"; }

}  // namespace chaxun::sites
