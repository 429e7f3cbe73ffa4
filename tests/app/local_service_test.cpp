// The window's start of the local lookup service: what holds the port, and
// the child process it starts and stops.
#include "app/local_service.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/loopback_servers.h"

namespace chaxun {
namespace {

using namespace std::chrono_literals;

TEST(ClassifyPort, WhoHoldsThePort) {
  struct Case {
    const char* rule;
    PortProbe probe;
    PortHolder expected;
  };
  const Case cases[] = {
      // Refused: the window starts its own service.
      {"refused", {false, false, ""}, PortHolder::kNobody},
      // The service's index page, however the answer ends.
      {"our index", {true, false, "HTTP/1.1 200 OK\r\n\r\n<html><title>chaxun-sites</title>"}, PortHolder::kOurService},
      {"our index, cut", {true, true, "HTTP/1.1 200 OK\r\n\r\n<title>chaxun-sites</title><p>"}, PortHolder::kOurService},
      // Accepted and silent: a socket-started service still loading; no message.
      {"silent", {true, true, ""}, PortHolder::kNoAnswerYet},
      // Any other answer is another program.
      {"other page", {true, false, "HTTP/1.1 200 OK\r\n\r\n<title>router</title>"}, PortHolder::kOtherProgram},
      {"other, still talking", {true, true, "SSH-2.0-OpenSSH_9.2\r\n"}, PortHolder::kOtherProgram},
      // Closing without a word is not the lookup service either.
      {"closed at once", {true, false, ""}, PortHolder::kOtherProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(classify_port(c.probe), c.expected);
  }
}

TEST(LocalServicePort, OnlyLoopbackHostsWithAPort) {
  struct Case {
    const char* host;
    std::optional<int> port;
  };
  const Case cases[] = {
      {"127.0.0.1:8936", 8936},             // the built-in default
      {"localhost:80", 80},                 // the name of loopback
      {"lookup.example.com:8936", std::nullopt},  // another host: left alone
      {"127.0.0.1", std::nullopt},          // no port
      {"127.0.0.1:0", std::nullopt},        // not a port one can connect to
      {"127.0.0.1:65536", std::nullopt},    // out of range
      {"127.0.0.1:80x", std::nullopt},      // not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(local_service_port(c.host), c.port);
  }
  EXPECT_EQ(service_arguments(8936, ""), (std::vector<std::string>{"--listen", "127.0.0.1:8936"}));
  EXPECT_EQ(service_arguments(1, "/d"), (std::vector<std::string>{"--listen", "127.0.0.1:1", "--data", "/d"}));
}

TEST(ProbePort, TellsTheServiceFromOtherPrograms) {
  net_test::HttpServer ours([](httplib::Server& s) {
    s.Get("/", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<html><head><title>chaxun-sites</title></head></html>", "text/html");
    });
  });
  net_test::HttpServer other([](httplib::Server& s) {
    s.Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("<title>admin</title>", "text/html"); });
  });
  net_test::RawServer silent([](const std::string&) { return net_test::RawReply{"", net_test::RawReply::After::kHold}; });
  EXPECT_EQ(classify_port(probe_port(ours.port(), 5s)), PortHolder::kOurService);
  EXPECT_EQ(classify_port(probe_port(other.port(), 5s)), PortHolder::kOtherProgram);
  EXPECT_EQ(classify_port(probe_port(silent.port(), 200ms)), PortHolder::kNoAnswerYet);
  EXPECT_EQ(classify_port(probe_port(net_test::unused_port(), 1s)), PortHolder::kNobody);
}

// The child and its pid file live exactly as long as the window's hold on it.
TEST(ServiceChild, StartsWritesItsPidAndStops) {
  const std::string pid_file =
      (std::filesystem::temp_directory_path() / ("chaxun-pid-" + std::to_string(::getpid()))).string();
  std::string error;
  {
    ServiceChild child;
    ASSERT_TRUE(child.start("sleep", {"30"}, pid_file, error)) << error;
    ASSERT_GT(child.pid(), 0);
    std::ifstream in(pid_file);
    pid_t written = 0;
    in >> written;
    EXPECT_EQ(written, child.pid());
    EXPECT_EQ(::kill(child.pid(), 0), 0);
    const pid_t pid = child.pid();
    child.stop();
    EXPECT_NE(::kill(pid, 0), 0) << "the child still runs";
    EXPECT_FALSE(std::filesystem::exists(pid_file));
    child.stop();  // twice is harmless
  }
  ServiceChild missing;
  EXPECT_FALSE(missing.start("chaxun-no-such-program", {}, "", error));
  EXPECT_NE(error.find("not found"), std::string::npos);
}

#ifdef CHAXUN_SITES_PROGRAM
// The installed service, started as the window starts it, answers as ours
// and is gone after stop().
TEST(ServiceChild, TheRealServiceAnswersAndEnds) {
  const int port = net_test::unused_port();
  ServiceChild child;
  std::string error;
  const char* data = std::getenv("CHAXUN_DATA_DIR");
  ASSERT_TRUE(child.start(CHAXUN_SITES_PROGRAM, service_arguments(port, data != nullptr ? data : ""), "", error)) << error;
  PortHolder holder = PortHolder::kNobody;
  for (int i = 0; i < 600 && holder != PortHolder::kOurService; ++i) {
    holder = classify_port(probe_port(port, 2s));
    if (holder != PortHolder::kOurService) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(holder, PortHolder::kOurService);
  child.stop();
  EXPECT_EQ(classify_port(probe_port(port, 1s)), PortHolder::kNobody);
}
#endif

}  // namespace
}  // namespace chaxun
