#include "lookups/globals.h"

#include <mutex>

#include "lookups/no_destructor.h"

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
  static NoDestructor<PostalPage> state;
  return state.get();
}

}  // namespace

void store_postal_page(const Text& answer) {
  PostalPage& state = postal_state();
  Text copy = answer;  // copied outside the lock
  Text previous;       // released outside the lock
  {
    std::lock_guard lock(state.mutex);
    if (state.released) return;
    previous.swap(state.text);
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
