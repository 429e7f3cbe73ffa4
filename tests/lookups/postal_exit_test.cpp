// free_globals at exit while postal lookups still run: it never waits for a
// listing, releases postal_page, and stores after it are dropped.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lookups/globals.h"
#include "tests/lookups/postal_test_support.h"

namespace chaxun {
namespace {

using namespace test;

TEST(PostalExit, FreeGlobalsWhileListingAndStoringAfterwards) {
  // The worker has stored its answer and is stopped inside the window
  // (append_text), as it would be while the window thread runs the exit
  // routine: free_globals must return without it.
  const Text answer = postal_answer("a", 3);
  RecordingView held(kTwoWords);
  Gate gate;
  hold_first_append(held, gate);
  std::thread worker([&] { run_postal_lookup(held, answer); });
  gate.wait_arrived();
  ASSERT_EQ(postal_page(), answer);
  free_globals();
  EXPECT_EQ(postal_page(), "");
  // The listing goes on with its own copy.
  gate.open();
  worker.join();
  EXPECT_EQ(held.content(Box::Display), listed_rows("a", 3));
  // A lookup after release still lists, but postal_page stays released.
  RecordingView later(kTwoWords);
  run_postal_lookup(later, postal_answer("b", 2));
  EXPECT_EQ(later.content(Box::Display), listed_rows("b", 2));
  EXPECT_EQ(postal_page(), "");
  // Running it again is harmless.
  free_globals();
  EXPECT_EQ(postal_page(), "");
}

TEST(PostalExit, FreeGlobalsRacingWithStores) {
  constexpr int kThreads = 4, kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int round = 0; round < kRounds; ++round) {
        RecordingView view(kTwoWords);
        run_postal_lookup(view, postal_answer("t" + std::to_string(t), 5));
      }
    });
  }
  free_globals();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(postal_page(), "");
}

}  // namespace
}  // namespace chaxun
