// The window's own start of the local lookup service. At start the window
// asks what holds the service's port on 127.0.0.1: nothing (it then starts
// the installed chaxun-sites as its child and stops it when the program
// ends), chaxun-sites (started by systemd's socket or by someone else: used
// as it is), or another program (the window says so once, in plain words).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun {

class LookupWindow;

// What one connection to the port found.
struct PortProbe {
  bool connected = false;  // the connection was accepted
  bool timed_out = false;  // no complete answer within the wait
  std::string reply;       // the bytes that came back for "GET /"
};

enum class PortHolder {
  kNobody,       // refused: nothing listens
  kOurService,   // chaxun-sites answered (its index page names it)
  kNoAnswerYet,  // accepted, silent within the wait: a service still loading its data
  kOtherProgram, // answered something else, or closed without a word
};

// Pure. An answer counts as chaxun-sites when it holds the index page's
// "<title>chaxun-sites</title>", however it ends.
PortHolder classify_port(const PortProbe& probe);

// The port of the local service when `lookup_host` (Sites::lookup_host) is
// "127.0.0.1:PORT" or "localhost:PORT"; nullopt for any other host, which the
// window then leaves alone.
std::optional<int> local_service_port(std::string_view lookup_host);

// The service's arguments: --listen 127.0.0.1:PORT, and --data DIR when
// `data_dir` is not empty.
std::vector<std::string> service_arguments(int port, const std::string& data_dir);

// Connects to 127.0.0.1:`port`, sends "GET /" and reads the answer for at
// most `wait`.
PortProbe probe_port(int port, std::chrono::milliseconds wait);

// One child process running chaxun-sites.
class ServiceChild {
 public:
  ServiceChild() = default;
  ServiceChild(const ServiceChild&) = delete;
  ServiceChild& operator=(const ServiceChild&) = delete;
  ~ServiceChild() { stop(); }

  // Starts `program` (a path, or a name looked up on PATH) with `args`. The
  // child ends with the window's process even when that is killed
  // (PR_SET_PDEATHSIG). When `pid_file` is not empty the child's process id
  // is written there, for chaxun-data's reload signal. False, with `error`,
  // when it cannot be started.
  bool start(const std::string& program, const std::vector<std::string>& args, const std::string& pid_file,
             std::string& error);
  // SIGTERM, then up to five seconds for it to end, then SIGKILL; removes the
  // pid file. Does nothing when no child runs. Safe to call twice.
  void stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string pid_file_;
};

// The program's use of the above: probes the port of Sites::built_in(); when
// nothing listens, starts chaxun-sites (beside the program's own executable,
// else from PATH) on the data directory that resolve_data_dir chooses; when
// another program holds the port, shows one message over `window` once the
// event loop runs. The probe of a connected port runs on its own thread.
void start_local_service(LookupWindow& window);

// Stops the service start_local_service started, if any. Runs from the exit
// routine.
void stop_local_service();

}  // namespace chaxun
