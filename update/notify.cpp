/*
 * Asks a running chaxun-sites to reload its data in two independent ways. One is a SIGHUP through
 * systemctl when the user unit is active; the other is a direct SIGHUP to the process named in the
 * pid file under XDG_RUNTIME_DIR. Every failure is silent, and a line is printed only for each
 * signal sent.
 */
#include "update/notify.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "datadir/data_dir.h"
#include "update/files.h"

// The process environment, passed on to the spawned program.
extern char** environ;

namespace chaxun::data {

namespace {

// Runs a program found on PATH, its output discarded; true when it ran and
// ended with status 0.
bool run_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  // argv points into args, the function's own copy, which lives until the spawn returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void notify_running_services(std::ostream& out) {
  if (run_quietly({"systemctl", "--user", "--quiet", "is-active", "chaxun-sites.service"}) &&
      run_quietly({"systemctl", "--user", "kill", "--signal=HUP", "chaxun-sites.service"})) {
    out << "told chaxun-sites.service to load the new data\n";
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string pid_file = service_pid_file(runtime != nullptr ? runtime : "");
  std::string text;
  std::string error;
  if (pid_file.empty() || !read_small_file(pid_file, text, error)) return;
  const std::string_view digits = trim_ascii_controls(text);
  // At most 9 digits keeps the number within pid_t, so stol cannot overflow.
  if (digits.empty() || digits.size() > 9 || !all_ascii_digits(digits)) return;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  std::string comm;
  if (pid <= 1 || !read_small_file("/proc/" + std::to_string(pid) + "/comm", comm, error)) return;
  // A pid of 1 or less is refused above. The process's /proc comm name must be chaxun-sites, so a
  // stale pid file pointing at another process leads to no signal.
  if (trim_ascii_controls(comm) != "chaxun-sites") return;
  if (::kill(pid, SIGHUP) == 0) out << "told chaxun-sites (process " << pid << ") to load the new data\n";
}

}  // namespace chaxun::data
