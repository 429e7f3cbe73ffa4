// The updater against a fake npm registry on loopback. The "newer" releases
// are tarballs built here from the installed open data (CHAXUN_DATA_DIR), so
// the service's readers accept them; each test skips without that data.
#include "update/updater.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>
#include <signal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/loopback_servers.h"
#include "tests/support/real_data.h"
#include "update/digest.h"
#include "update/files.h"
#include "update/known_answers.h"

namespace chaxun::data {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A gzip-compressed tar in npm's layout: every file under "package/".
std::string make_tarball(const std::map<std::string, std::string>& files) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* user, const void* buffer, std::size_t length) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const auto& [name, bytes] : files) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, ("package/" + name).c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

std::string sha512_base64(std::string_view bytes) {
  Digest digest(Digest::Kind::kSha512);
  digest.update(bytes);
  return base64_text(digest.finish());
}

// How the fake registry misbehaves.
struct Fault {
  bool wrong_integrity = false;   // the integrity value of another tarball
  bool damaged_files = false;     // every data file cut to half its length
  bool cut_download = false;      // the connection drops halfway through the tarball
  bool registry_down = false;     // every document is a 503
};

class FakeRegistry {
 public:
  FakeRegistry(const std::vector<NpmSource>& sources, const std::string& data_dir, Fault fault)
      : server_([this](httplib::Server& s) { routes(s); }) {
    for (const NpmSource& source : sources) {
      std::map<std::string, std::string> files;
      for (const SourceMember& member : source.members) {
        std::string bytes = read_file(fs::path(data_dir) / member.installed_name);
        if (fault.damaged_files && !member.installed_name.starts_with("licenses/")) bytes.resize(bytes.size() / 2);
        files[member.archive_path] = bytes;
      }
      Package package;
      package.tarball = make_tarball(files);
      package.integrity = fault.wrong_integrity ? sha512_base64(package.tarball + "x") : sha512_base64(package.tarball);
      packages_[source.package] = std::move(package);
    }
    fault_ = fault;
  }

  std::string url() const { return server_.url(""); }

 private:
  struct Package {
    std::string tarball;
    std::string integrity;
  };

  void routes(httplib::Server& s) {
    s.Get(R"(/tarballs/(.+)\.tgz)", [this](const httplib::Request& request, httplib::Response& response) {
      const Package& package = packages_.at(request.matches[1]);
      if (fault_.cut_download) {
        const std::string half = package.tarball.substr(0, package.tarball.size() / 2);
        response.set_content_provider(package.tarball.size(), "application/octet-stream",
                                      [half](std::size_t, std::size_t, httplib::DataSink& sink) {
                                        sink.write(half.data(), half.size());
                                        return false;  // the connection drops here
                                      });
        return;
      }
      response.set_content(package.tarball, "application/octet-stream");
    });
    s.Get(R"(/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
      const auto it = packages_.find(request.matches[1]);
      if (fault_.registry_down || it == packages_.end()) {
        response.status = fault_.registry_down ? 503 : 404;
        return;
      }
      nlohmann::json doc;
      doc["dist-tags"]["latest"] = "9999.0.0";
      doc["versions"]["9999.0.0"]["dist"] = {
          {"tarball", "http://127.0.0.1:" + std::to_string(server_.port()) + "/tarballs/" + it->first + ".tgz"},
          {"integrity", "sha512-" + it->second.integrity}};
      response.set_content(doc.dump(), "application/json");
    });
  }

  std::map<std::string, Package> packages_;
  Fault fault_;
  net_test::HttpServer server_;
};

// What an update may change: the links and the sets.
std::string state_snapshot(const fs::path& state) {
  std::string snapshot;
  std::error_code ec;
  for (const char* link : {"current", "previous"}) snapshot += std::string(link) + "=" + fs::read_symlink(state / link, ec).string() + ";";
  if (fs::exists(state / "sets")) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(state / "sets")) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) snapshot += name + ";";
  }
  return snapshot;
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = test::real_data_dir();
    if (base_.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR is not set";
    std::string error;
    auto sources = parse_npm_sources(builtin_npm_sources_text(), error);
    ASSERT_TRUE(sources) << error;
    for (const NpmSource& source : *sources) {
      for (const SourceMember& member : source.members) {
        if (!fs::exists(fs::path(base_) / member.installed_name)) GTEST_SKIP() << member.installed_name << " is not installed";
      }
    }
    sources_ = *sources;
    state_ = fs::temp_directory_path() / ("chaxun-update-test-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(state_);
    base_check_ = check_data_set(base_);
    ASSERT_TRUE(base_check_.loaded) << base_check_.error;
  }
  void TearDown() override {
    if (!state_.empty()) fs::remove_all(state_);
  }

  UpdaterSetup setup(const std::string& registry) {
    UpdaterSetup s;
    s.registry = registry;
    s.state_dir = state_.string();
    s.base_dir = base_;
    s.sources = sources_;
    s.notify = [this](std::ostream&) { ++notified_; };
    return s;
  }

  // The set in use loads and answers every question the packaged data does.
  void expect_usable_data() {
    const std::string active = active_data_dir(setup(""));
    ASSERT_FALSE(active.empty());
    const SetCheck check = check_data_set(active);
    ASSERT_TRUE(check.loaded) << check.error;
    EXPECT_TRUE(lost_answers(base_check_, check).empty()) << active;
  }

  std::string base_;
  std::vector<NpmSource> sources_;
  fs::path state_;
  SetCheck base_check_;
  int notified_ = 0;
};

TEST_F(UpdaterTest, InstallsANewerReleaseBesideTheOldAndRollsBack) {
  // The known questions are answered by the packaged data; otherwise the
  // check of a new set would be empty.
  for (std::size_t i = 0; i < known_questions().size(); ++i) {
    EXPECT_TRUE(base_check_.answered[i]) << known_questions()[i].route << "?" << known_questions()[i].query;
  }
  FakeRegistry registry(sources_, base_, {});
  std::ostringstream out, err;

  ASSERT_EQ(check_for_updates(setup(registry.url()), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("-> 9999.0.0 (newer)"), std::string::npos) << out.str();
  EXPECT_FALSE(fs::exists(state_ / "current")) << "--check installed something";

  ASSERT_EQ(update_data(setup(registry.url()), out, err), 0) << err.str();
  const fs::path current = fs::read_symlink(state_ / "current");
  EXPECT_EQ(current.parent_path(), "sets");
  EXPECT_EQ(fs::read_symlink(state_ / "previous"), base_);
  EXPECT_EQ(notified_, 1);
  // The set records its versions and a manifest that holds for every file.
  EXPECT_NE(read_file(state_ / current / kVersionsFile).find(sources_[0].package + " 9999.0.0"), std::string::npos);
  std::istringstream manifest(read_file(state_ / current / kManifestFile));
  int listed = 0;
  for (std::string line; std::getline(manifest, line); ++listed) {
    std::string error;
    EXPECT_EQ(file_sha256((state_ / current / line.substr(66)).string(), error), line.substr(0, 64)) << line;
  }
  EXPECT_GE(listed, 3);
  expect_usable_data();

  // Nothing newer now: no change.
  const std::string after_update = state_snapshot(state_);
  out.str("");
  ASSERT_EQ(update_data(setup(registry.url()), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("up to date"), std::string::npos);
  EXPECT_EQ(state_snapshot(state_), after_update);

  // Rollback returns to the packaged data; a second one undoes the first.
  ASSERT_EQ(roll_back(setup(registry.url()), out, err), 0) << err.str();
  EXPECT_EQ(active_data_dir(setup("")), base_);
  expect_usable_data();
  ASSERT_EQ(roll_back(setup(registry.url()), out, err), 0) << err.str();
  EXPECT_EQ(fs::read_symlink(state_ / "current"), current);
  EXPECT_EQ(notified_, 3);
}

TEST_F(UpdaterTest, RollbackWithoutAPreviousSetChangesNothing) {
  std::ostringstream out, err;
  EXPECT_EQ(roll_back(setup("http://127.0.0.1:9"), out, err), 1);
  EXPECT_NE(err.str().find("no previous data set"), std::string::npos);
  EXPECT_EQ(active_data_dir(setup("")), base_);
}

TEST_F(UpdaterTest, EveryFailureLeavesTheInstalledDataAsItWas) {
  // A first update, so that a failed one has a set in use and a previous one
  // it must not touch.
  {
    FakeRegistry good(sources_, base_, {});
    std::ostringstream out, err;
    ASSERT_EQ(update_data(setup(good.url()), out, err), 0) << err.str();
  }
  // The next "newer" release must be newer than the one installed.
  const fs::path current = state_ / fs::read_symlink(state_ / "current");
  std::string versions = read_file(current / kVersionsFile);
  for (std::size_t at; (at = versions.find("9999.0.0")) != std::string::npos;) versions.replace(at, 6, "98.0.0");
  {
    // The installed set is never written in place; this stands for its
    // having come from an older release.
    fs::remove(current / kVersionsFile);
    std::ofstream(current / kVersionsFile) << versions;
  }
  const std::string before = state_snapshot(state_);

  struct Case {
    const char* rule;
    Fault fault;
    bool hold_lock;
    bool small_file_limit;
    const char* message;
  };
  const Case cases[] = {
      // The tarball's SHA-512 must be the registry's integrity value.
      {"integrity mismatch", {.wrong_integrity = true}, false, false, "does not match the registry's integrity"},
      // Files the service's readers refuse (or that lose known answers) are not installed.
      {"readers refuse", {.damaged_files = true}, false, false, "new data"},
      // A download that breaks off is not taken.
      {"interrupted download", {.cut_download = true}, false, false, "download failed"},
      // No registry answer, no update.
      {"registry down", {.registry_down = true}, false, false, "could not be asked"},
      // A second update while one runs is refused at once.
      {"update running", {}, true, false, "another data update"},
      // A disk that refuses writes (standing for a full one).
      {"write refused", {}, false, true, "chaxun-data:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    FakeRegistry registry(sources_, base_, c.fault);
    FileLock other;
    std::string error;
    if (c.hold_lock) {
      ASSERT_TRUE(other.try_lock((state_ / "update.lock").string(), error)) << error;
    }
    rlimit old_limit{};
    if (c.small_file_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old_limit);
      rlimit small = old_limit;
      small.rlim_cur = 64 * 1024;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    std::ostringstream out, err;
    const int status = update_data(setup(registry.url()), out, err);
    if (c.small_file_limit) setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(status, 1) << out.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the installed data is unchanged"), std::string::npos);
    EXPECT_EQ(state_snapshot(state_), before);
    EXPECT_EQ(notified_, 1);
    expect_usable_data();
  }
}

#ifdef CHAXUN_SITES_PROGRAM
// The service keeps answering while an update switches its data set and
// signals it: not one request of the clients fails.
TEST_F(UpdaterTest, TheServiceReloadsUnderLoadWithoutAFailedRequest) {
  {
    // Only a service that reloads on SIGHUP can take part (its help says so).
    const std::string help_file = (state_.parent_path() / ("chaxun-help-" + std::to_string(::getpid()))).string();
    const std::string command = std::string(CHAXUN_SITES_PROGRAM) + " --help > " + help_file;
    const int ran = std::system(command.c_str());
    const std::string help = read_file(help_file);
    fs::remove(help_file);
    if (ran != 0 || help.find("SIGHUP") == std::string::npos) GTEST_SKIP() << "this chaxun-sites does not reload on SIGHUP";
  }
  FakeRegistry registry(sources_, base_, {});
  std::ostringstream out, err;
  ASSERT_EQ(update_data(setup(registry.url()), out, err), 0) << err.str();

  const int port = net_test::unused_port();
  const pid_t service = ::fork();
  ASSERT_GE(service, 0);
  if (service == 0) {
    ::execl(CHAXUN_SITES_PROGRAM, CHAXUN_SITES_PROGRAM, "--listen", ("127.0.0.1:" + std::to_string(port)).c_str(),
            "--data", (state_ / "current").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  httplib::Client client("127.0.0.1", port);
  bool up = false;
  for (int i = 0; i < 600 && !up; ++i) {
    up = static_cast<bool>(client.Get("/"));
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(up) << "chaxun-sites did not come up";

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      while (!stop) {
        const auto r = c.Get("/api/ip?ip=114.114.114.114");
        if (r && r->status == 200 && r->body.find("江苏") != std::string::npos) {
          ++answered;
        } else {
          ++failed;
        }
      }
    });
  }
  // A newer release again, switched to and signalled while the clients ask.
  const fs::path installed = state_ / fs::read_symlink(state_ / "current");
  std::string versions = read_file(installed / kVersionsFile);
  for (std::size_t at; (at = versions.find("9999.0.0")) != std::string::npos;) versions.replace(at, 6, "98.0.0");
  fs::remove(installed / kVersionsFile);
  std::ofstream(installed / kVersionsFile) << versions;
  UpdaterSetup live = setup(registry.url());
  live.notify = [service](std::ostream&) { ::kill(service, SIGHUP); };
  const int status = update_data(live, out, err);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the reload runs under the same load
  stop = true;
  for (auto& t : clients) t.join();
  const bool still_running = ::waitpid(service, nullptr, WNOHANG) == 0;
  ::kill(service, SIGTERM);
  ::waitpid(service, nullptr, 0);
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_TRUE(still_running) << "SIGHUP ended the service";
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(answered.load(), 100);
}
#endif

}  // namespace
}  // namespace chaxun::data
