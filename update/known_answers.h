// Checks a data directory with the service's own readers: every lookup kind
// is loaded from it as chaxun-sites loads it, then asked questions whose
// answers are known.
#pragma once

#include <string>
#include <vector>

namespace chaxun::data {

struct KnownQuestion {
  const char* route;      // "/api/ip"
  const char* query;      // "ip=114.114.114.114"
  const char* expected;   // UTF-8 text the JSON answer holds
};

// The questions, one or more per kind; fixed facts of every edition of the
// data (a province, a city), not details that a newer edition may change.
const std::vector<KnownQuestion>& known_questions();

struct SetCheck {
  bool loaded = false;               // every kind loaded
  std::string error;                 // why not, naming the file
  std::vector<std::string> report;   // the kinds' start-up report lines
  std::vector<bool> answered;        // per known_questions(): answered as expected
};

// Loads every kind from `data_dir` and asks the known questions. Never
// throws but std::bad_alloc.
SetCheck check_data_set(const std::string& data_dir);

// The questions that `before` answered and `after` does not: a new data set
// may add answers, never lose one. Every question when `after` did not load.
std::vector<std::string> lost_answers(const SetCheck& before, const SetCheck& after);

}  // namespace chaxun::data
