/*
 * Starts, finds or reports the local lookup service whose port comes from the built-in lookup
 * host. start_local_service takes the port from local_service_port and knocks with probe_port
 * using a zero wait, which only tests whether a connection is accepted. If it is refused, a
 * ServiceChild forks and execs the service and is kept in g_child until stop_local_service. If it
 * is accepted, a detached thread probes again for up to 20 seconds, and classify_port decides
 * whether say_port_held queues a warning onto the window's thread.
 */
#include "app/local_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

#include "app/gbk.h"
#include "app/lookup_window.h"
#include "app/ui_texts.h"
#include "lookups/sites.h"
#include "text/ascii.h"
#include "datadir/data_dir.h"

namespace chaxun {

PortHolder classify_port(const PortProbe& probe) {
  // The title check comes before the silence check, so a reply that holds the title counts as ours
  // even when the wait ran out mid-answer. An empty reply that ended without a timeout (the peer
  // closed at once) falls through to kOtherProgram.
  if (!probe.connected) return PortHolder::kNobody;
  if (probe.reply.find("<title>chaxun-sites</title>") != std::string::npos) return PortHolder::kOurService;
  if (probe.reply.empty() && probe.timed_out) return PortHolder::kNoAnswerYet;
  return PortHolder::kOtherProgram;
}

std::optional<int> local_service_port(std::string_view lookup_host) {
  // Case is ignored, so "LOCALHOST:80" matches. The first matching prefix decides the result; the
  // other prefix is never tried.
  for (const std::string_view prefix : {std::string_view("127.0.0.1:"), std::string_view("localhost:")}) {
    if (!starts_with_ignoring_case(lookup_host, prefix)) continue;
    const std::string_view port = lookup_host.substr(prefix.size());
    if (port.empty() || port.size() > 5 || !all_ascii_digits(port)) return std::nullopt;
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

std::vector<std::string> service_arguments(int port, const std::string& data_dir) {
  std::vector<std::string> args = {"--listen", "127.0.0.1:" + std::to_string(port)};
  if (!data_dir.empty()) {
    args.push_back("--data");
    args.push_back(data_dir);
  }
  return args;
}

PortProbe probe_port(int port, std::chrono::milliseconds wait) {
  PortProbe probe;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return probe;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return probe;
  }
  probe.connected = true;
  const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // A zero wait ends the loop here before any recv, so such a probe only sets connected and
    // timed_out.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      probe.timed_out = true;
      break;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    probe.reply.append(buffer, static_cast<std::size_t>(n));
    // Stops reading once more than 64 KiB (65536 bytes) have come back.
    if (probe.reply.size() > (64 << 10)) break;
  }
  ::close(fd);
  return probe;
}

bool ServiceChild::start(const std::string& program, const std::vector<std::string>& args, const std::string& pid_file,
                         std::string& error) {
  // The path is found before the fork: the child may only make
  // async-signal-safe calls, and a PATH search is not one.
  std::string path = program;
  if (program.find('/') == std::string::npos) {
    path.clear();
    const char* search = std::getenv("PATH");
    std::string_view dirs = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    while (path.empty() && !dirs.empty()) {
      // When no colon is left, colon becomes the remaining length, so the last entry is taken
      // whole. With "/usr/bin:/bin" and program "x", the first candidate is "/usr/bin/x".
      const std::size_t colon = std::min(dirs.find(':'), dirs.size());
      const std::string candidate = std::string(dirs.substr(0, colon)) + "/" + program;
      // An empty PATH entry (as in "a::b") has colon 0 and is skipped, not taken as the current
      // directory.
      if (colon > 0 && ::access(candidate.c_str(), X_OK) == 0) path = candidate;
      dirs.remove_prefix(std::min(colon + 1, dirs.size()));
    }
    if (path.empty()) {
      error = program + " is not installed (not found on PATH)";
      return false;
    }
  }
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Kept so the child can tell whether it was re-parented before its death signal was set.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start chaxun-sites: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come, so the child gives
    // up at once.
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    // Only stdin is redirected; stdout and stderr stay shared with this program.
    if (null >= 0) ::dup2(null, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  pid_ = pid;
  if (!pid_file.empty()) {
    // The file is written by the parent after the fork, so it may appear slightly after the child
    // has started.
    std::ofstream(pid_file) << pid << "\n";
    pid_file_ = pid_file;
  }
  return true;
}

void ServiceChild::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool ended = false;
  // Polls 500 times at 10 ms, about five seconds. Any waitpid error other than EINTR (for example,
  // the child was already reaped) also ends the wait.
  for (int i = 0; i < 500 && !ended; ++i) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    ended = r == pid_ || (r < 0 && errno != EINTR);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (!pid_file_.empty()) {
    std::error_code ec;
    std::filesystem::remove(pid_file_, ec);
    pid_file_.clear();
  }
}

namespace {

// Because the object is never deleted, its destructor's stop never runs at static teardown;
// stopping happens only through stop_local_service.
ServiceChild* g_child = nullptr;  // the service this program started; never freed

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// chaxun-sites beside this program's executable, else its name for PATH.
std::string service_program() {
  std::error_code ec;
  // Reads the running executable's path on Linux. If that fails or no executable sits beside it,
  // the bare name leaves the lookup to the PATH search in ServiceChild::start.
  const auto own = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = own.parent_path() / "chaxun-sites";
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return "chaxun-sites";
}

// Without --data, CHAXUN_DATA_DIR, an updated set or the packaged data, the
// service chooses its own default.
std::string chosen_data_dir() { return data::data_dir_for_this_run(std::nullopt, ""); }

void say_port_held(LookupWindow& window, int port) {
  // The QPointer turns null if the window is destroyed before the queued call runs, and the lambda
  // then does nothing.
  QPointer<LookupWindow> target(&window);
  QMetaObject::invokeMethod(
      &window,
      [target, port] {
        if (!target) return;
        const std::string text = std::string(ui::kPortHeldBefore) + std::to_string(port) + ui::kPortHeldAfter;
        QMessageBox::warning(target, gbk_to_qstring(ui::kNoticeTitle), gbk_to_qstring(text));
      },
      Qt::QueuedConnection);
}

}  // namespace

void start_local_service(LookupWindow& window) {
  const std::optional<int> port = local_service_port(Sites::built_in().lookup_host);
  if (!port) return;
  // Zero wait: only whether something accepts the connection matters here.
  const PortProbe knock = probe_port(*port, std::chrono::milliseconds(0));
  if (!knock.connected) {
    std::string error;
    auto* child = new ServiceChild;
    if (child->start(service_program(), service_arguments(*port, chosen_data_dir()),
                     data::service_pid_file(env("XDG_RUNTIME_DIR")), error)) {
      g_child = child;
    } else {
      // A failed start leaves g_child null, so stop_local_service has nothing to stop.
      delete child;
    }
    return;
  }
  // Something listens: ask it, off the window's thread (a socket-started
  // service answers once it has loaded its data).
  std::thread([&window, port = *port] {
    // kOurService and kNoAnswerYet are both left alone; only a holder that answered something
    // else, or closed silently, gets the warning.
    if (classify_port(probe_port(port, std::chrono::seconds(20))) == PortHolder::kOtherProgram) {
      say_port_held(window, port);
    }
  }).detach();
}

void stop_local_service() {
  if (g_child != nullptr) g_child->stop();
}

}  // namespace chaxun
