// chaxun-sites: the local lookup service. Loads the four lookup kinds from
// the data directory, prints what it loaded and serves until SIGINT or
// SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/common/mapped_file.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"
#include "service/server/command_line.h"
#include "service/server/router.h"
#include "service/server/sites_server.h"

using namespace chaxun::sites;

int main(int argc, char** argv) {
  const char* env_data_dir = std::getenv("CHAXUN_DATA_DIR");
  std::string error;
  const auto line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                       env_data_dir != nullptr ? env_data_dir : "", default_data_dir(), error);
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

  // SIGINT and SIGTERM are taken by one thread (below); every other thread,
  // the server's included, inherits this mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (!file_exists(line->data_dir)) {
    std::cerr << "chaxun-sites: the data directory " << line->data_dir
              << " does not exist; every lookup will say its data is not installed (scripts/data installs it)\n";
  }
  std::vector<std::unique_ptr<Kind>> kinds;
  for (const KindLoader load : {KindLoader{load_phone_kind}, KindLoader{load_ip_kind}, KindLoader{load_id_card_kind},
                                KindLoader{load_postal_kind}}) {
    error.clear();
    std::unique_ptr<Kind> kind = load(line->data_dir, error);
    if (!kind) {
      std::cerr << "chaxun-sites: " << (error.empty() ? std::string("a lookup kind failed to load") : error) << "\n";
      return 1;
    }
    kinds.push_back(std::move(kind));
  }
  auto router = Router::make(std::move(kinds), error);
  if (!router) {
    std::cerr << "chaxun-sites: " << error << "\n";
    return 1;
  }
  std::cout << "chaxun-sites: data from " << line->data_dir << "\n";
  for (const std::string& report_line : router->report()) std::cout << "  " << report_line << "\n";

  SitesServer server(std::move(*router));
  if (!server.bind(line->listen.host, line->listen.port, error)) {
    std::cerr << "chaxun-sites: " << error << "\n";
    return 1;
  }
  std::cout << "listening on " << listen_address_text(ListenAddress{line->listen.host, server.port()}) << std::endl;

  std::thread signals([&server, &stop_signals] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.stop();
  });
  const bool served = server.serve();
  // Wakes the signal thread when serve() ended by itself.
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  if (!served) {
    std::cerr << "chaxun-sites: the server stopped with an error\n";
    return 1;
  }
  std::cout << "chaxun-sites: stopped" << std::endl;
  return 0;
}
