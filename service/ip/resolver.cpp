/*
 * Runs getaddrinfo on a detached thread per name and waits for it at most a set limit. The caller
 * and the thread share one `Shared` block through a shared_ptr, so a thread that outlives its
 * caller still writes into live memory. A global counter of unfinished threads turns new names
 * away as kBusy once it reaches the cap.
 */
#include "service/ip/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace chaxun::sites {
namespace {

// Look-ups started and not yet ended, over all callers.
std::atomic<int> g_pending{0};

// `done` is read and written only under `mutex`; the waiter checks it as its predicate, so a
// notify sent before the wait begins is not lost.
struct Shared {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  Resolution result;
};

Resolution resolve_now(const std::string& name) noexcept {
  Resolution result;
  try {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
      // Codes other than these three, such as a system error, give kFailed.
      result.status = (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_FAIL) ? Resolution::Status::kNotFound
                      : rc == EAI_AGAIN                                         ? Resolution::Status::kTimedOut
                                                                                : Resolution::Status::kFailed;
      return result;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(list, &::freeaddrinfo);
    const addrinfo* chosen = nullptr;
    // Takes the first IPv4 entry; failing that, the first IPv6 entry seen.
    for (const addrinfo* p = list; p != nullptr; p = p->ai_next) {
      if (p->ai_family == AF_INET) {
        chosen = p;
        break;
      }
      if (p->ai_family == AF_INET6 && chosen == nullptr) chosen = p;
    }
    if (chosen == nullptr) {
      result.status = Resolution::Status::kNotFound;
      return result;
    }
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = chosen->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(chosen->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr)->sin6_addr);
    // A failed conversion leaves the default status, kFailed.
    if (::inet_ntop(chosen->ai_family, raw, text, sizeof text) == nullptr) return result;
    result.status = Resolution::Status::kResolved;
    result.address = text;
  } catch (...) {
    // Any exception also gives kFailed, which keeps the noexcept promise.
    result = Resolution{};
  }
  return result;
}

}  // namespace

Resolution resolve_with_limit(const std::string& name, std::chrono::milliseconds limit, int max_pending) {
  // fetch_add returns the old count: with max_pending 32 and 32 running, the 33rd sees 32, undoes
  // its own increment and gets kBusy.
  if (g_pending.fetch_add(1) >= max_pending) {
    g_pending.fetch_sub(1);
    return Resolution{Resolution::Status::kBusy, {}};
  }
  std::shared_ptr<Shared> shared;
  try {
    shared = std::make_shared<Shared>();
    std::thread([shared, name]() noexcept {
      Resolution result = resolve_now(name);
      {
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done = true;
      }
      shared->done_signal.notify_all();
      // Released only after the result is published, so a timed-out look-up still holds its slot
      // until getaddrinfo returns.
      g_pending.fetch_sub(1);
    }).detach();
  } catch (...) {
    // Covers a failed allocation or thread start: the slot is given back and the result is
    // kFailed.
    g_pending.fetch_sub(1);
    return Resolution{};
  }
  std::unique_lock lock(shared->mutex);
  // On timeout the thread keeps its own reference to `shared` and finishes later.
  if (!shared->done_signal.wait_for(lock, limit, [&] { return shared->done; })) {
    return Resolution{Resolution::Status::kTimedOut, {}};
  }
  return shared->result;
}

Resolver system_resolver() {
  return [](const std::string& name) { return resolve_with_limit(name, std::chrono::seconds(3)); };
}

}  // namespace chaxun::sites
