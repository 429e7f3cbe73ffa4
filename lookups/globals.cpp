#include "lookups/globals.h"

#include <mutex>

namespace chaxun {

std::atomic<LookupKind> LookupMode{LookupKind::None};

namespace {

struct PostalPage {
  std::mutex mutex;
  Text text;
  bool released = false;
};

// Never destroyed: workers may still store into it while the process ends.
PostalPage& postal_state() {
  static PostalPage* const state = new PostalPage;
  return *state;
}

}  // namespace

void store_postal_page(const Text& answer) {
  PostalPage& state = postal_state();
  Text copy = answer;  // copied outside the lock; takes the old text, released outside it
  {
    std::lock_guard lock(state.mutex);
    if (state.released) return;
    state.text.swap(copy);
  }
}

Text postal_page() {
  PostalPage& state = postal_state();
  std::lock_guard lock(state.mutex);
  return state.text;
}

void free_globals() {
  PostalPage& state = postal_state();
  Text released;
  {
    std::lock_guard lock(state.mutex);
    state.released = true;
    released.swap(state.text);
  }
}

}  // namespace chaxun
