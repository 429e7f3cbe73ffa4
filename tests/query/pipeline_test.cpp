/*
 * Checks run_ordered, which takes three callbacks: one to produce a batch, one to work on it
 * across jobs threads and one to write results. Writes must follow input order, the number of
 * batches between production and write must stay bounded, and the first failure must end the run.
 * OrderedRun supplies the callbacks, counting numbered batches from production until they are
 * written. run_ordered returns "" on success or the error message.
 */
#include "query/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace chaxun::query {
namespace {

// Batches "0\n" .. "N-1\n"; the work sleeps longer for early batches so that
// later ones finish first, and tracks how many batches exist at once.
struct OrderedRun {
  explicit OrderedRun(int count) : batches(count) {}
  int batches;
  std::atomic<int> in_flight{0};
  std::atomic<int> most_in_flight{0};
  std::string output;
  int produced = 0;

  std::string go(int jobs) {
    return run_ordered(
        jobs,
        [&](std::string& batch) {
          // Returning false tells run_ordered the input is over.
          if (produced == batches) return false;
          const int now = ++in_flight;
          // Raises most_in_flight to now unless another thread already stored a larger value;
          // compare_exchange_weak reloads seen on failure.
          for (int seen = most_in_flight; now > seen && !most_in_flight.compare_exchange_weak(seen, now);) {
          }
          batch = std::to_string(produced++) + "\n";
          return true;
        },
        [&](std::string_view batch, std::string& out) {
          const int index = std::stoi(std::string(batch));
          // Every fifth batch sleeps 3 ms and the rest 0.1 ms, so later batches finish first and
          // the writes must be reordered.
          std::this_thread::sleep_for(std::chrono::microseconds(index % 5 == 0 ? 3000 : 100));
          // Batch 999 exists only in runs of more than 999 batches and turns into the error the
          // run must return.
          if (index == 999) throw std::runtime_error("batch 999 failed");
          out = batch;
        },
        [&](std::string_view out) {
          --in_flight;
          output += out;
          return true;
        });
  }
};

TEST(PipelineTest, KeepsInputOrderWithBoundedBatches) {
  for (const int jobs : {1, 2, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    OrderedRun run{60};
    EXPECT_EQ(run.go(jobs), "");
    std::string expected;
    for (int i = 0; i < 60; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(run.output, expected);
    // At jobs 4 no more than 9 batches may be between production and write at once.
    EXPECT_LE(run.most_in_flight, 2 * std::max(jobs, 1) + 1);
  }
}

TEST(PipelineTest, AFailureStopsTheRunWithItsMessage) {
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    OrderedRun run{2000};
    EXPECT_EQ(run.go(jobs), "batch 999 failed");
    // "999\n" would also match inside "1999\n", so this shows neither batch 999 nor any such later
    // batch was written.
    EXPECT_EQ(run.output.find("999\n"), std::string::npos);
  }
  // A refused write stops the run too.
  int produced = 0;
  // produce gives 99 batches before returning false. The writer refuses the first result it gets,
  // so the run ends with "write failed".
  const std::string result = run_ordered(
      2, [&](std::string& b) { b = "x"; return ++produced < 100; }, [](std::string_view b, std::string& o) { o = b; },
      [](std::string_view) { return false; });
  EXPECT_EQ(result, "write failed");
}

}  // namespace
}  // namespace chaxun::query
