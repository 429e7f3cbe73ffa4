// Postal lookups on threads for the postal_page tests: answers that differ per
// lookup, and a gate a listing waits at.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "lookups/lookups.h"
#include "tests/lookups/recording_view.h"

namespace chaxun::test {

// A form answer of `rows` rows, each row's text being "<tag>-<row number>";
// listed, it gives exactly listed_rows(tag, rows).
inline Text postal_answer(const std::string& tag, int rows) {
  Text answer = "<table>\xA1\xF2";  // ◎
  for (int i = 1; i <= rows; ++i) {
    if (i > 1) answer += "</tr><tr><td>\xA1\xF2";
    answer += tag + "-" + std::to_string(i) + "</td>";
  }
  return answer + "</table>\xCF\xC2\xD2\xBB\xD2\xB3";  // 下一页
}

inline Text listed_rows(const std::string& tag, int rows) {
  Text shown;
  for (int i = 1; i <= rows; ++i) shown += tag + "-" + std::to_string(i) + "\r\n";
  return shown;
}

// One two-word postal lookup answered with `answer`.
inline void run_postal_lookup(RecordingView& view, const Text& answer) {
  ScriptedPages pages({}, text_to_bytes(answer));
  lookup_postal_place(view, Sites::all_at("postal.test"), pages);
}

inline const Text kTwoWords = "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8";  // 重庆市 梁平县

class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  // Marks that the waiting side has arrived; arrived_wait() returns once it has.
  void arrive() {
    std::lock_guard lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
  }
  void wait_arrived() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool arrived_ = false;
};

// Makes `view` stop in its first append_text until the gate opens.
inline void hold_first_append(RecordingView& view, Gate& gate) {
  view.before_append = [&gate, first = true]() mutable {
    if (!first) return;
    first = false;
    gate.arrive();
    gate.wait();
  };
}

}  // namespace chaxun::test
