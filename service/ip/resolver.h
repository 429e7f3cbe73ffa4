// Domain names resolved with the system resolver, bounded in time: a resolver
// that does not answer cannot hold the caller for longer than the limit.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace chaxun::sites {

struct Resolution {
  enum class Status {
    kResolved,  // `address` holds the first IPv4 address, or the first IPv6 one when there is none
    kNotFound,  // the name does not exist or has no address
    kTimedOut,  // no answer within the limit (or the resolver said "try again")
    kBusy,      // too many look-ups already waiting on a slow resolver
    kFailed,    // any other resolver failure
  };
  Status status = Status::kFailed;
  std::string address;  // canonical text, kResolved only
};

// How the IP kind resolves names; tests put a table in its place.
using Resolver = std::function<Resolution(const std::string& name)>;

// getaddrinfo on a thread of its own, waited for at most `limit`. A look-up
// that outlives the limit finishes in the background and is then dropped; at
// most `max_pending` may be left running so (further names get kBusy until
// they end). Never throws.
Resolution resolve_with_limit(const std::string& name, std::chrono::milliseconds limit, int max_pending = 32);

// resolve_with_limit with a 3-second limit.
Resolver system_resolver();

}  // namespace chaxun::sites
