// In-memory stand-ins for the window and the sites: a view that keeps the two
// boxes' texts and records every call in order, and a page source with fixed
// answers that records what it was asked.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lookups/box_write.h"
#include "lookups/globals.h"
#include "lookups/lookup_view.h"
#include "lookups/page_source.h"

namespace chaxun::test {

// One call into the view.
struct ViewCall {
  enum class Op { kGet, kSet, kAppend, kSelectionStart, kProcessEvents };
  Op op;
  Box box = Box::Input;
  std::vector<Text> texts;
  int position = 0;
  bool operator==(const ViewCall&) const = default;

  static ViewCall get(Box box) { return {Op::kGet, box, {}, 0}; }
  static ViewCall set(Box box, Text text) { return {Op::kSet, box, {std::move(text)}, 0}; }
  static ViewCall events() { return {Op::kProcessEvents, Box::Input, {}, 0}; }
};

inline void PrintTo(const ViewCall& call, std::ostream* out) {
  static constexpr const char* kOps[] = {"get", "set", "append", "selection_start", "process_events"};
  *out << kOps[static_cast<int>(call.op)] << (call.box == Box::Input ? " input" : " display");
  for (const Text& text : call.texts) *out << " [" << text << "]";
}

class RecordingView final : public LookupView {
 public:
  explicit RecordingView(Text input = {}, Text display = {})
      : input_(std::move(input)), display_(std::move(display)) {}

  // Runs at the start of every append_text call, before anything is written
  // and without the view's lock (a test may block a worker there).
  std::function<void()> before_append;

  Text get_content(Box box) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(ViewCall::get(box));
    return text(box);
  }
  void set_content(Box box, const Text& value) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(ViewCall::set(box, value));
    text(box) = value;
  }
  void append_text(Box box, const std::vector<Text>& texts) override {
    if (before_append) before_append();
    std::lock_guard lock(mutex_);
    calls_.push_back({ViewCall::Op::kAppend, box, texts, 0});
    for (const Text& t : texts) text(box) += t;
  }
  void set_selection_start(Box box, int position) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({ViewCall::Op::kSelectionStart, box, {}, position});
  }
  void process_events() override {
    std::lock_guard lock(mutex_);
    calls_.push_back(ViewCall::events());
  }

  // The box's text, not recorded as a call.
  Text content(Box box) {
    std::lock_guard lock(mutex_);
    return text(box);
  }
  std::vector<ViewCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  Text& text(Box box) { return box == Box::Input ? input_ : display_; }

  std::mutex mutex_;
  Text input_, display_;
  std::vector<ViewCall> calls_;
};

// Fixed answers: get() gives `page`, post() gives `answer`. Records the URLs,
// the bodies and LookupMode as it was at each request.
class ScriptedPages final : public PageSource {
 public:
  explicit ScriptedPages(Text page = {}, Bytes answer = {}) : page_(std::move(page)), answer_(std::move(answer)) {}

  Text get(std::string_view url, LookupView& /*view*/) override {
    std::lock_guard lock(mutex_);
    requests_.push_back("GET " + std::string(url));
    modes_.push_back(LookupMode.load());
    return page_;
  }
  Bytes post(std::string_view url, std::string_view body, LookupView& /*view*/) override {
    std::lock_guard lock(mutex_);
    requests_.push_back("POST " + std::string(url) + " " + std::string(body));
    modes_.push_back(LookupMode.load());
    return answer_;
  }
  // "GET url" or "POST url body", in order.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<LookupKind> modes() {
    std::lock_guard lock(mutex_);
    return modes_;
  }

 private:
  std::mutex mutex_;
  Text page_;
  Bytes answer_;
  std::vector<std::string> requests_;
  std::vector<LookupKind> modes_;
};

}  // namespace chaxun::test
