// Page fetch against libcurl used plainly in the same process, same loopback
// server, same run. The baseline is one easy handle per request with a write
// callback appending to a buffer reserved to the announced length, and the
// same receive buffer size as the HTTP layer. For each body size the two run
// interleaved (which goes first alternates by round), with freed memory handed
// back to the system between calls, and the summary gives the median wall time
// of each and their ratio (target: fetch_page <= 1.1 x plain).
// Footnote column: the curl command line writing the body to tmpfs (process
// start included), for orientation only.
// Usage: fetch_bench [repetitions] [summary.json]
#include <curl/curl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "net/fetch.h"
#include "net/http_layer.h"
#include "tests/support/loopback_servers.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The baseline: libcurl with nothing around it.
struct PlainBody {
  CURL* easy = nullptr;
  bool reserved = false;
  chaxun::Bytes bytes;
};

std::size_t plain_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<PlainBody*>(user);
  if (!body->reserved) {
    body->reserved = true;
    curl_off_t length = -1;
    curl_easy_getinfo(body->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) body->bytes.reserve(static_cast<std::size_t>(length));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  body->bytes.insert(body->bytes.end(), bytes, bytes + size * count);
  return size * count;
}

chaxun::Bytes plain_fetch(const std::string& url) {
  PlainBody body;
  body.easy = curl_easy_init();
  curl_easy_setopt(body.easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(body.easy, CURLOPT_BUFFERSIZE, chaxun::http::kReceiveBufferSize);
  curl_easy_setopt(body.easy, CURLOPT_WRITEFUNCTION, &plain_write);
  curl_easy_setopt(body.easy, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(body.easy);
  curl_easy_cleanup(body.easy);
  return std::move(body.bytes);
}

// Runs curl on the URL, writing the body to `target`; false when curl fails.
bool run_curl(const std::string& url, const std::string& target) {
  std::vector<std::string> args = {"curl", "-s", "-o", target, url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const char* json_path = argc > 2 ? argv[2] : nullptr;
  chaxun::net_global_init();

  struct Size {
    const char* name;
    std::size_t bytes;
    std::string body;
  };
  std::vector<Size> sizes = {{"1MiB", 1u << 20, {}}, {"64MiB", 64u << 20, {}}};
  for (Size& s : sizes) {
    s.body.resize(s.bytes);
    for (std::size_t i = 0; i < s.bytes; ++i) s.body[i] = static_cast<char>(i * 31 % 251);
  }
  const chaxun::net_test::HttpServer server([&](httplib::Server& routes) {
    for (const Size& s : sizes) {
      const std::string* body = &s.body;
      // Served straight from the prepared bytes: the server copies nothing.
      routes.Get(std::string("/").append(s.name), [body](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                   return sink.write(body->data() + offset, std::min<std::size_t>(length, 1 << 20));
                                 });
      });
    }
  });

  const char* shm = std::getenv("BENCH_SHM_DIR");
  const std::string mem_target = std::string(shm ? shm : "/dev/shm") + "/chaxun-fetch-bench.body";

  std::printf("%-8s %5s %14s %14s %8s %12s %10s %16s\n", "body", "reps", "fetch_page ms", "plain ms", "ratio",
              "round ratio", "ratio p90", "curl cli ms (*)");
  std::string json = "[";
  bool all_ok = true;
  for (const Size& s : sizes) {
    const std::string url = server.url(std::string("/").append(s.name));
    std::vector<double> fetch_times, plain_times, round_ratios, cli_times;
    auto time_fetch = [&] {
      chaxun::Text headers;
      const auto start = Clock::now();
      const chaxun::Bytes body = chaxun::fetch_page(url, "", "", headers, "");
      const double t = seconds_since(start);
      if (body.size() != s.bytes) all_ok = false;
      return t;
    };
    auto time_plain = [&] {
      const auto start = Clock::now();
      const chaxun::Bytes body = plain_fetch(url);
      const double t = seconds_since(start);
      if (body.size() != s.bytes) all_ok = false;
      return t;
    };
    for (int r = 0; r <= repetitions; ++r) {  // round 0 warms up
      double f = 0, p = 0;
      if (r % 2 == 0) {
        f = time_fetch();
        malloc_trim(0);
        p = time_plain();
      } else {
        p = time_plain();
        malloc_trim(0);
        f = time_fetch();
      }
      malloc_trim(0);
      const auto start = Clock::now();
      const bool cli_ok = run_curl(url, mem_target);
      const double c = seconds_since(start);
      std::remove(mem_target.c_str());
      if (!cli_ok) all_ok = false;
      if (r == 0) continue;
      fetch_times.push_back(f);
      plain_times.push_back(p);
      round_ratios.push_back(f / p);
      cli_times.push_back(c);
    }
    std::sort(round_ratios.begin(), round_ratios.end());
    const double f = median(fetch_times) * 1e3, p = median(plain_times) * 1e3, c = median(cli_times) * 1e3;
    const double p90 = round_ratios[std::min(round_ratios.size() - 1, (round_ratios.size() * 9 + 9) / 10 - 1)];
    const double round_median = median(round_ratios);
    std::printf("%-8s %5d %14.2f %14.2f %8.3f %12.3f %10.3f %16.2f\n", s.name, repetitions, f, p, f / p,
                round_median, p90, c);
    if (json.size() > 1) json += ",";
    json += "{\"body\":\"" + std::string(s.name) + "\",\"repetitions\":" + std::to_string(repetitions) +
            ",\"fetch_page_ms\":" + std::to_string(f) + ",\"plain_libcurl_ms\":" + std::to_string(p) +
            ",\"ratio\":" + std::to_string(f / p) + ",\"round_ratio_median\":" + std::to_string(round_median) +
            ",\"ratio_p90\":" + std::to_string(p90) +
            ",\"curl_cli_to_memory_ms\":" + std::to_string(c) + "}";
  }
  std::printf("ratio: median fetch_page / median plain; round ratio, ratio p90: median and 90th percentile of\n"
              "the ratios of the two runs of each round.\n"
              "(*) curl command line writing to tmpfs, process start included; for orientation only.\n");
  json += "]\n";
  if (json_path) std::ofstream(json_path) << json;
  if (!all_ok) std::fprintf(stderr, "a fetch gave the wrong number of bytes or curl failed\n");
  return all_ok ? 0 : 1;
}
