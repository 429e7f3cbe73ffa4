// The chaxun-sites program itself, started as a process: the address it
// refuses, SIGHUP, socket activation by systemd-socket-activate, data files
// changed under it or damaged before it starts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/common/data_manifest.h"
#include "tests/support/real_data.h"
#include "tests/support/scratch_dir.h"

// Declared here so that posix_spawn can pass this test process's own environment to the child.
extern char** environ;

namespace chaxun::sites {
namespace {

using namespace std::chrono_literals;

// A process whose output (stdout and stderr) goes to a file; killed when it
// goes, if still running.
class Process {
 public:
  // The child's descriptor 1 is opened on the output file, truncated, and descriptor 2 is
  // duplicated onto it, so stdout and stderr interleave in one file that output() reads back. If
  // the spawn fails, pid_ is set to -1; started() then reports false and the destructor does
  // nothing.
  Process(const std::vector<std::string>& args, const std::string& output_path) : output_path_(output_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // posix_spawn takes char* pointers. The strings in args outlive the call, since the spawn
    // finishes inside this constructor.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // argv[0] is used as the path, and posix_spawn does not search PATH, so the first argument
    // must name the binary by its path.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Only a child that has not yet been reaped is killed. The waitpid after SIGKILL reaps it, so no
  // zombie outlives the test.
  ~Process() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads the whole file again on each call, because the child keeps appending while it runs.
  std::string output() const {
    std::ifstream file(output_path_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Waits until the output holds `part` `count` times; false when the
  // process ends first or `timeout` passes.
  bool wait_for_output(const std::string& part, int count = 1, std::chrono::milliseconds timeout = 20s) {
    // Polls every 10 ms. Once the child has exited, the output is counted one last time, because
    // lines written just before the exit may not have been seen yet.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (occurrences(output(), part) >= count) return true;
      if (exited(0ms)) return occurrences(output(), part) >= count;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The exit status once the process has ended within `timeout`.
  std::optional<int> exit_status(std::chrono::milliseconds timeout = 20s) {
    // Reaping goes through exited(). The result is nullopt when the timeout passes, or when the
    // child ended by a signal rather than by exit(). A service that handles SIGTERM and then exits
    // with 0 gives 0.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited(0ms) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  void signal(int number) const { ::kill(pid_, number); }
  bool started() const { return pid_ > 0; }

  // The port of the "listening on ADDR:PORT" line; 0 when there is none.
  int port() const {
    const std::string text = output();
    const std::size_t line = text.find("listening on ");
    if (line == std::string::npos) return 0;
    const std::size_t end = text.find_first_of(" \n", line + 13);
    const std::size_t colon = text.rfind(':', end);
    return std::stoi(text.substr(colon + 1, end - colon - 1));
  }

 private:
  // The search restarts at at + 1, so overlapping occurrences are counted too.
  static int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
  // Uses a non-blocking waitpid. The status is kept once the child is reaped, so later calls
  // return true without calling waitpid again on a pid that is already gone.
  bool exited(std::chrono::milliseconds) {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }

  std::string output_path_;
  pid_t pid_ = -1;
  // Empty until the child has been reaped. Both the destructor and exit_status rely on this.
  std::optional<int> status_;
};

// The whole answer to "GET target" on a connection of its own ("" when the
// connection fails).
std::string fetch(int port, const std::string& target) {
  // Sends "Connection: close" so that the server ends the connection after its answer. It reads
  // until recv gives 0 or an error, or until 20 s pass with no data. The descriptor is closed on
  // every path, including a failed connect.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string received;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a write to a connection the server has already closed return an error
    // instead of raising SIGPIPE in the test process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      pollfd p{fd, POLLIN, 0};
      while (::poll(&p, 1, 20000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  return received;
}

// Parses the three digits after "HTTP/1.1 ". Anything else, including the empty string from a
// failed fetch, gives -1.
int status_of(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : -1;
}

// Everything after the first blank line. There is no Content-Length or chunked decoding; with
// "Connection: close" the body runs to the end of the connection.
std::string body_of(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

class SitesProcess : public test::ScratchDirTest {
 protected:
  // data_ starts empty under the scratch directory, and each test fills it with the files it
  // needs.
  void SetUp() override {
    ScratchDirTest::SetUp();
    data_ = dir_ / "data";
    std::filesystem::create_directories(data_);
  }

  // Prepends the binary path. Every process started in one test writes to the same output.txt, and
  // the file is truncated at each start, so a second process never shows the first one's output.
  std::unique_ptr<Process> start(std::vector<std::string> args) {
    args.insert(args.begin(), CHAXUN_SITES_BINARY);
    return std::make_unique<Process>(args, (dir_ / "output.txt").string());
  }

  // Copies the named files of the installed data into data_; false when
  // one is missing.
  bool copy_real_data(std::initializer_list<std::string_view> files) {
    // real_data_dir returns an empty string when the installed files are not there. The caller
    // then skips the test.
    const std::string real = test::real_data_dir(files);
    if (real.empty()) return false;
    for (const std::string_view file : files) {
      std::filesystem::copy_file(std::filesystem::path(real) / file, data_ / file);
    }
    return true;
  }

  std::filesystem::path data_;
};

TEST_F(SitesProcess, ListensBeyondLoopbackOnlyWithAllowRemote) {
  // Port 0 lets the system pick the port. The refused process must exit with 1 before it prints
  // any "listening on" line.
  auto refused = start({"--listen", "0.0.0.0:0", "--data", data_.string()});
  EXPECT_EQ(refused->exit_status(), 1);
  EXPECT_NE(refused->output().find("refusing to listen on 0.0.0.0"), std::string::npos) << refused->output();
  EXPECT_NE(refused->output().find("--allow-remote"), std::string::npos);
  EXPECT_EQ(refused->output().find("listening on"), std::string::npos);
  // The first process is reaped before the second starts, and the second start truncates the
  // shared output file.
  refused.reset();

  auto allowed = start({"--listen", "0.0.0.0:0", "--allow-remote", "--data", data_.string()});
  ASSERT_TRUE(allowed->wait_for_output("listening on 0.0.0.0:")) << allowed->output();
  allowed->signal(SIGTERM);
  EXPECT_EQ(allowed->exit_status(), 0);
}

// The "data from" line is printed once at start and again after a successful reload, so the count
// of 2 marks the end of the SIGHUP load.
TEST_F(SitesProcess, SighupLoadsTheDataAgainAndKeepsItWhenTheLoadFails) {
  auto service = start({"--listen", "127.0.0.1:0", "--data", data_.string()});
  ASSERT_TRUE(service->wait_for_output("listening on ")) << service->output();
  const int port = service->port();
  EXPECT_NE(body_of(fetch(port, "/")).find("no SHA256SUMS"), std::string::npos);

  // A manifest appears: the next load verifies against it.
  write("data/SHA256SUMS", "");
  service->signal(SIGHUP);
  ASSERT_TRUE(service->wait_for_output("chaxun-sites: data from", 2)) << service->output();
  ASSERT_TRUE(service->wait_for_output("SHA256SUMS: 0 data files verified")) << service->output();
  EXPECT_NE(body_of(fetch(port, "/")).find("SHA256SUMS: 0 data files verified"), std::string::npos);

  // A manifest that cannot be read: the data in use stays.
  write("data/SHA256SUMS", "garbage\n");
  service->signal(SIGHUP);
  ASSERT_TRUE(service->wait_for_output("reload failed")) << service->output();
  const std::string index = fetch(port, "/");
  EXPECT_EQ(status_of(index), 200);
  EXPECT_NE(body_of(index).find("SHA256SUMS: 0 data files verified"), std::string::npos);

  service->signal(SIGTERM);
  EXPECT_EQ(service->exit_status(), 0);
}

TEST_F(SitesProcess, ServesTheSocketSystemdPassesAndEndsWhenIdle) {
  if (std::system("systemd-socket-activate --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "systemd-socket-activate cannot run here";
  }
  // A free port: bound, read, released.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  ::close(probe);

  // systemd-socket-activate listens on the port itself and starts the service on the first
  // connection, passing the listening socket. --idle-exit 1s lets the service end once connections
  // stop.
  Process service({"/usr/bin/systemd-socket-activate", "-l", "127.0.0.1:" + std::to_string(port), CHAXUN_SITES_BINARY,
                   "--data", data_.string(), "--idle-exit", "1s"},
                  (dir_ / "output.txt").string());
  ASSERT_TRUE(service.started());
  // The capitalised "Listening on" is the tool's own line, not the service's "listening on".
  if (!service.wait_for_output("Listening on")) GTEST_SKIP() << "systemd-socket-activate: " << service.output();
  // The first connection starts the service on the socket systemd holds.
  EXPECT_EQ(status_of(fetch(port, "/")), 200) << service.output();
  EXPECT_TRUE(service.wait_for_output(" (socket from systemd)")) << service.output();
  // The second request must reach the same socket, which shows the service kept it after the first
  // connection.
  EXPECT_EQ(status_of(fetch(port, "/")), 200) << "the socket is kept for later connections";
  // exit_status waits up to 20 s, well past the 1 s idle time. The spawned process must then end
  // with status 0.
  EXPECT_EQ(service.exit_status(), 0) << "--idle-exit ends it\n" << service.output();
}

TEST_F(SitesProcess, DataFilesChangedUnderTheServiceDoNotStopIt) {
  if (!copy_real_data({"qqwry.ipdb", "ip2region.db", "areacodes.csv", "phone2region.zdb"})) {
    GTEST_SKIP() << "the installed data is not there (CHAXUN_DATA_DIR)";
  }
  auto service = start({"--listen", "127.0.0.1:0", "--data", data_.string()});
  ASSERT_TRUE(service->wait_for_output("listening on ")) << service->output();
  const int port = service->port();
  const char* targets[] = {"/api/ip?ip=114.114.114.114", "/api/ip?ip=2001:da8::1", "/api/idcard?id=110101199003071233",
                           "/api/mobile?number=1391234"};
  std::vector<std::string> before;
  for (const char* target : targets) before.push_back(fetch(port, target));
  // Every data file is cut to half its size after the service has loaded it. The answers fetched
  // afterwards must equal the ones fetched before, and the service must still end cleanly on
  // SIGTERM.
  for (const auto& entry : std::filesystem::directory_iterator(data_)) {
    std::filesystem::resize_file(entry.path(), entry.file_size() / 2);
  }
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    SCOPED_TRACE(targets[i]);
    const std::string after = fetch(port, targets[i]);
    EXPECT_EQ(status_of(after), 200);
    EXPECT_EQ(body_of(after), body_of(before[i])) << "the bytes loaded at start still answer";
  }
  service->signal(SIGTERM);
  EXPECT_EQ(service->exit_status(), 0) << service->output();
}

TEST_F(SitesProcess, AFileThatDiffersFromTheManifestStopsTheStart) {
  if (!copy_real_data({"areacodes.csv", "SHA256SUMS"})) GTEST_SKIP() << "the installed data and its manifest";
  // Cut at a row end: still a well-formed CSV, only the checksum tells.
  const std::string path = (data_ / "areacodes.csv").string();
  std::string content;
  {
    std::ifstream file(path, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(file), {});
  }
  content.resize(content.rfind('\n', content.size() / 2) + 1);
  write("data/areacodes.csv", content);

  // The copied SHA256SUMS still lists the file's original hash. The start must fail with exit 1
  // and an error naming the file's path.
  auto refused = start({"--listen", "127.0.0.1:0", "--data", data_.string()});
  EXPECT_EQ(refused->exit_status(), 1);
  EXPECT_NE(refused->output().find(path + ": SHA-256 "), std::string::npos) << refused->output();
  refused.reset();

  // With --no-verify the same shortened file is accepted.
  auto unchecked = start({"--listen", "127.0.0.1:0", "--data", data_.string(), "--no-verify"});
  ASSERT_TRUE(unchecked->wait_for_output("listening on ")) << unchecked->output();
  EXPECT_NE(unchecked->output().find("data files not verified (--no-verify)"), std::string::npos);
  unchecked->signal(SIGTERM);
  EXPECT_EQ(unchecked->exit_status(), 0);
}

}  // namespace
}  // namespace chaxun::sites
