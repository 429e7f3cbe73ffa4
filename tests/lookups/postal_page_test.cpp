// postal_page shared by postal lookups on several threads: each listing shows
// its own answer, and postal_page ends up holding the last one stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "lookups/globals.h"
#include "tests/lookups/postal_test_support.h"

namespace chaxun {
namespace {

using namespace test;

TEST(PostalPage, ListingIsNotDisturbedByALaterStore) {
  // A is stopped in its listing after storing its answer; B stores and lists
  // meanwhile. A then lists the rest of its own answer, and postal_page holds
  // B's, the last one stored.
  const Text answer_a = postal_answer("a", 3), answer_b = postal_answer("b", 2);
  RecordingView view_a(kTwoWords), view_b(kTwoWords);
  Gate gate;
  hold_first_append(view_a, gate);
  std::thread a([&] { run_postal_lookup(view_a, answer_a); });
  gate.wait_arrived();
  EXPECT_EQ(postal_page(), answer_a);
  run_postal_lookup(view_b, answer_b);
  EXPECT_EQ(postal_page(), answer_b);
  gate.open();
  a.join();
  EXPECT_EQ(view_a.content(Box::Display), listed_rows("a", 3));
  EXPECT_EQ(view_b.content(Box::Display), listed_rows("b", 2));
  EXPECT_EQ(postal_page(), answer_b);
}

TEST(PostalPage, ManyLookupsAtOnce) {
  constexpr int kThreads = 8, kRounds = 25;
  std::vector<Text> answers;
  for (int t = 0; t < kThreads; ++t) answers.push_back(postal_answer("t" + std::to_string(t), 20 + t));
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        RecordingView view(kTwoWords);
        run_postal_lookup(view, answers[t]);
        if (view.content(Box::Display) != listed_rows("t" + std::to_string(t), 20 + t)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  const Text last = postal_page();
  EXPECT_NE(std::find(answers.begin(), answers.end(), last), answers.end());
}

}  // namespace
}  // namespace chaxun
