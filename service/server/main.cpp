// chaxun-sites: the local lookup service. Loads the four lookup kinds from
// the data directory, prints what it loaded and serves until SIGINT or
// SIGTERM (or --idle-exit); SIGHUP loads the data again.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/common/form.h"
#include "service/common/mapped_file.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"
#include "service/server/command_line.h"
#include "service/server/data_set.h"
#include "service/server/sites_server.h"
#include "datadir/data_dir.h"

using namespace chaxun::sites;

namespace {

// True unless `request` asks the IP kind about an address literal, which
// it answers from its data: anything else it may resolve as a domain name,
// waiting on the network, so the answer is computed off the I/O threads.
bool may_resolve(const Request& request) {
  const auto ip = form_value(request.raw_query, "ip");
  if (!ip || ip->find('\0') != std::string::npos) return true;
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, ip->c_str(), &v4) != 1 && ::inet_pton(AF_INET6, ip->c_str(), &v6) != 1;
}

// The kinds, in the order of the report.
const std::vector<KindLoader>& kind_loaders() {
  static const std::vector<KindLoader> loaders = {
      load_phone_kind,
      [](const std::string& data_dir, std::string& error) {
        return blocking_kind(load_ip_kind(data_dir, error), may_resolve);
      },
      load_id_card_kind,
      load_postal_kind,
  };
  return loaders;
}

std::mutex output_mutex;

void print_report(const std::string& data_dir, const Router& router) {
  std::lock_guard lock(output_mutex);
  std::cout << "chaxun-sites: data from " << data_dir << "\n";
  for (const std::string& line : router.report()) std::cout << "  " << line << "\n";
  std::cout.flush();
}

// Lets the service hold as many connections as the system allows this
// process (the soft descriptor limit up to the hard one).
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* env_data_dir = std::getenv("CHAXUN_DATA_DIR");
  std::string error;
  // Without --data: $CHAXUN_DATA_DIR, the user's updated data set, the
  // packaged data, the source tree's data/, in that order. An updated set is
  // named by its link, so a SIGHUP after an update reads the new set.
  const std::string default_dir = chaxun::data::data_dir_for_this_run(std::nullopt, default_data_dir());
  const auto line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                       env_data_dir != nullptr ? env_data_dir : "", default_dir, error);
  if (!line) {
    std::cerr << "chaxun-sites: " << error << "\n(chaxun-sites --help lists the options)\n";
    return 2;
  }
  if (line->action == CommandLine::Action::kHelp) {
    std::cout << help_text(default_data_dir());
    return 0;
  }
  if (line->action == CommandLine::Action::kVersion) {
    std::cout << version_text();
    return 0;
  }
  signal(SIGPIPE, SIG_IGN);
  raise_descriptor_limit();

  if (!file_exists(line->data_dir)) {
    std::cerr << "chaxun-sites: the data directory " << line->data_dir
              << " does not exist; every lookup will say its data is not installed (scripts/data installs it)\n";
  }
  auto router = load_data_set(line->data_dir, kind_loaders(), line->verify, error);
  if (!router) {
    std::cerr << "chaxun-sites: " << error << "\n";
    return 1;
  }
  print_report(line->data_dir, *router);

  ServerLimits limits;
  limits.idle_exit = line->idle_exit;
  SitesServer server(router, limits);
  // A socket passed by systemd (socket activation) is served instead of
  // binding one; LISTEN_* are removed so that no child takes them.
  const int passed = sd_listen_fds(1);
  if (passed < 0) {
    std::cerr << "chaxun-sites: the sockets passed by systemd are unusable (LISTEN_FDS)\n";
    return 1;
  }
  if (passed > 1) {
    std::cerr << "chaxun-sites: systemd passed " << passed << " sockets; one listening socket is served\n";
    return 1;
  }
  if (passed == 1 ? !server.adopt(SD_LISTEN_FDS_START, error)
                  : !server.bind(line->listen.host, line->listen.port, error)) {
    std::cerr << "chaxun-sites: " << error << "\n";
    return 1;
  }
  if (const auto refusal = remote_listen_refusal(server.address(), line->allow_remote)) {
    std::cerr << "chaxun-sites: " << *refusal << "\n";
    return 1;
  }

  server.on_signal(SIGINT, [&server] { server.stop(); });
  server.on_signal(SIGTERM, [&server] { server.stop(); });
  const std::string data_dir = line->data_dir;
  const bool verify = line->verify;
  server.on_signal(SIGHUP, [&server, data_dir, verify] {
    server.reload([data_dir, verify]() -> std::shared_ptr<const Router> {
      std::string reload_error;
      auto fresh = load_data_set(data_dir, kind_loaders(), verify, reload_error);
      if (!fresh) {
        std::lock_guard lock(output_mutex);
        std::cerr << "chaxun-sites: reload failed, the data in use is kept: " << reload_error << std::endl;
        return nullptr;
      }
      print_report(data_dir, *fresh);
      return fresh;
    });
  });
  std::cout << "listening on " << listen_address_text(ListenAddress{server.address(), server.port()})
            << (passed == 1 ? " (socket from systemd)" : "") << std::endl;
  if (!server.serve()) {
    std::cerr << "chaxun-sites: the server stopped with an error\n";
    return 1;
  }
  std::cout << "chaxun-sites: stopped" << std::endl;
  return 0;
}
