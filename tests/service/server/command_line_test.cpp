/*
 * Checks the server's command-line parsing: listen addresses, durations, the whole argument list
 * with its defaults, the help text, and the refusal to listen beyond loopback. Each test feeds
 * literal text to one parser and compares the fields it fills in or the message it writes to
 * `error`. parse_command_line takes the arguments, the environment's data directory and the
 * built-in data directory, so precedence among the three is tested without touching the real
 * environment.
 */
#include "service/server/command_line.h"

#include <gtest/gtest.h>

namespace chaxun::sites {
namespace {

// Accepted cases also check the round trip through listen_address_text. For example, "[::1]:8936"
// parses to host "::1" with no brackets, and writing it back must add the brackets again.
TEST(ListenAddressTest, ParsesAddressAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    // Used only as the SCOPED_TRACE label, so a failure names the case rather than its index.
    const char* comment;
  } cases[] = {
      {"127.0.0.1:8936", true, "127.0.0.1", 8936, "IPv4 literal"},
      {"0.0.0.0:80", true, "0.0.0.0", 80, "every interface, when asked"},
      {"localhost:1", true, "localhost", 1, "a name"},
      {"[::1]:8936", true, "::1", 8936, "IPv6 literal in brackets"},
      {"[fe80::1%lo]:9", true, "fe80::1%lo", 9, "IPv6 with a zone"},
      {"127.0.0.1:0", true, "127.0.0.1", 0, "port 0: a free port"},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535, "the highest port"},
      {"127.0.0.1:65536", false, "", 0, "above the highest port"},
      {"127.0.0.1:999999", false, "", 0, "six digits"},
      {"127.0.0.1:", false, "", 0, "no port"},
      {"127.0.0.1", false, "", 0, "no colon"},
      {":8936", false, "", 0, "no address"},
      {"::1:8936", false, "", 0, "IPv6 without brackets is ambiguous"},
      {"[::1]8936", false, "", 0, "no colon after the bracket"},
      {"[::1:8936", false, "", 0, "unclosed bracket"},
      {"[localhost]:80", false, "", 0, "brackets around a name"},
      {"127.0.0.1:+80", false, "", 0, "a sign"},
      {"127.0.0.1: 80", false, "", 0, "a blank"},
      {"a b:80", false, "", 0, "a blank in the host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const auto address = parse_listen_address(c.text);
    // ASSERT rather than EXPECT stops the case here, so the dereferences below only run on a
    // parsed address.
    ASSERT_EQ(address.has_value(), c.ok);
    // A refused text has no host or port to compare, so the expected "" and 0 of those rows are
    // never read.
    if (!c.ok) continue;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(listen_address_text(*address), c.text) << "written back as given";
  }
}

TEST(CommandLineTest, DefaultsAndOptions) {
  std::string error;
  // An empty environment value means unset, so the built-in directory is used.
  auto line = parse_command_line({}, "", "/repo/data", error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->action, CommandLine::Action::kServe);
  EXPECT_EQ(line->listen.host, "127.0.0.1") << "loopback unless told otherwise";
  EXPECT_EQ(line->listen.port, default_port());
  EXPECT_EQ(line->data_dir, "/repo/data");

  line = parse_command_line({}, "/env/data", "/repo/data", error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->data_dir, "/env/data") << "the environment before the built-in default";

  // Both "--opt value" and "--opt=value" forms are accepted, as shown by --data and --listen here.
  line = parse_command_line({"--data", "/x", "--listen=[::1]:1234"}, "/env/data", "/repo/data", error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->data_dir, "/x") << "--data before the environment";
  EXPECT_EQ(line->listen.host, "::1");
  EXPECT_EQ(line->listen.port, 1234);

  // These defaults are read from the last parse, which named neither flag, so they show what an
  // omitted flag means.
  EXPECT_TRUE(line->verify);
  EXPECT_FALSE(line->allow_remote);
  EXPECT_EQ(line->idle_exit.count(), 0) << "never ends by itself unless asked";

  line = parse_command_line({"--no-verify", "--allow-remote", "--idle-exit", "10m"}, "", "/d", error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->verify);
  EXPECT_TRUE(line->allow_remote);
  EXPECT_EQ(line->idle_exit, std::chrono::minutes(10));
  // listen_given records whether --listen appeared at all, separately from the listen value, which
  // always holds the default.
  EXPECT_FALSE(line->listen_given);
  line = parse_command_line({"--idle-exit=30s", "--listen=127.0.0.1:5"}, "", "/d", error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->idle_exit, std::chrono::seconds(30));
  EXPECT_TRUE(line->listen_given);

  // --help wins even after a valid option, so the action changes while parsing still succeeds.
  line = parse_command_line({"--listen", "127.0.0.1:1", "--help"}, "", "/d", error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->action, CommandLine::Action::kHelp);
  line = parse_command_line({"--version"}, "", "/d", error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->action, CommandLine::Action::kVersion);
}

// Every refusal returns a false result and leaves a message in `error`. Only a part of each
// message is matched, so the wording around it can change.
TEST(CommandLineTest, RefusesWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
    const char* comment;
  } cases[] = {
      {{"--port", "1"}, "unknown argument: --port", "an unknown option"},
      {{"extra"}, "unknown argument: extra", "a stray word"},
      {{"--listen"}, "--listen needs a value", "a missing value"},
      {{"--listen", "8936"}, "expected ADDR:PORT", "a bad address"},
      {{"--data="}, "--data needs a directory", "an empty directory"},
      {{"--data", "/a", "--data", "/b"}, "--data is given twice", "an option twice"},
      {{"--help=yes"}, "--help takes no value", "a value where none is taken"},
      {{"--no-verify=1"}, "--no-verify takes no value", "a flag with a value"},
      {{"--idle-exit", "10"}, "expected a duration", "a duration without its unit"},
      {{"--idle-exit"}, "--idle-exit needs a value", "a duration missing"},
      {{"--idle-exit", "1s", "--idle-exit=2s"}, "--idle-exit is given twice", "a duration twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::string error;
    // A fresh `error` per case keeps a message left by an earlier case from satisfying this one.
    EXPECT_FALSE(parse_command_line(c.args, "", "/d", error));
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

// The help must mention each option, the environment variable, the built-in directory it was
// given, and every served route, so adding a route means adding it here.
TEST(CommandLineTest, HelpNamesEveryOptionAndRoute) {
  const std::string help = help_text("/repo/data");
  for (const char* part : {"--listen ADDR:PORT", "--data DIR", "--no-verify", "--allow-remote", "--idle-exit DURATION",
                           "SHA256SUMS", "SIGHUP", "LISTEN_FDS", "--help", "--version", "CHAXUN_DATA_DIR", "/repo/data",
                           "/search.asp", "/iii.asp", "/ips.asp", "/tools/getmyip.php", "/idsearch/index.asp",
                           "/post/search.asp", "/post/Search.aspx", "/api/mobile?number=", "/api/area-code?code=",
                           "/api/ip?ip=", "/api/idcard?id=", "/api/postal?q="}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

TEST(DurationTest, NeedsDigitsAndAUnit) {
  using std::chrono::milliseconds;
  struct Case {
    const char* text;
    // nullopt marks a refused text; accepted ones are compared after conversion to milliseconds.
    std::optional<milliseconds> value;
    const char* comment;
  } cases[] = {
      {"500ms", milliseconds(500), "milliseconds"},
      {"30s", milliseconds(30'000), "seconds"},
      {"10m", milliseconds(600'000), "minutes"},
      {"2h", milliseconds(7'200'000), "hours"},
      {"999999999s", milliseconds(999'999'999'000), "nine digits"},
      {"1000000000s", std::nullopt, "ten digits"},
      {"10", std::nullopt, "no unit"},
      {"s", std::nullopt, "no digits"},
      {"0s", std::nullopt, "zero"},
      {"-5s", std::nullopt, "a sign"},
      {"5 s", std::nullopt, "a blank"},
      {"5sec", std::nullopt, "an unknown unit"},
      {"1.5h", std::nullopt, "a fraction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(parse_duration(c.text), c.value);
  }
}

TEST(RemoteListenTest, OnlyLoopbackWithoutAllowRemote) {
  struct Case {
    const char* ip;
    bool loopback;
    const char* comment;
  } cases[] = {
      {"127.0.0.1", true, "IPv4 loopback"},
      {"127.255.0.9", true, "anywhere in 127/8"},
      {"::1", true, "IPv6 loopback"},
      {"::ffff:127.0.0.1", true, "IPv4 loopback mapped into IPv6"},
      {"0.0.0.0", false, "every IPv4 interface"},
      {"::", false, "every interface"},
      {"192.168.1.5", false, "a LAN address"},
      {"::ffff:10.0.0.1", false, "a mapped LAN address"},
      {"128.0.0.1", false, "just outside 127/8"},
      {"localhost", false, "a name: the address bound is what counts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(is_loopback_address(c.ip), c.loopback);
    // Without --allow-remote, exactly the non-loopback addresses get a refusal, and that refusal
    // names the option that lifts it.
    const auto refusal = remote_listen_refusal(c.ip, false);
    EXPECT_EQ(refusal.has_value(), !c.loopback);
    if (refusal) {
      EXPECT_NE(refusal->find("--allow-remote"), std::string::npos) << *refusal;
    }
    // With the flag set, no address is refused, loopback or not.
    EXPECT_FALSE(remote_listen_refusal(c.ip, true)) << "--allow-remote allows any address";
  }
  // The refusal writes an IPv6 host inside brackets, so "::" appears as "[::]".
  EXPECT_NE(remote_listen_refusal("::", false)->find("[::]"), std::string::npos) << "IPv6 in brackets";
}

}  // namespace
}  // namespace chaxun::sites
