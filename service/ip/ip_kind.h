#pragma once

#include <memory>
#include <string>

#include "service/common/kind.h"
#include "service/ip/resolver.h"

namespace chaxun::sites {

std::unique_ptr<Kind> load_ip_kind(const std::string& data_dir, std::string& error);
// The same, resolving domain names with `resolver` instead of the system's
// (for callers that must not reach the network).
std::unique_ptr<Kind> load_ip_kind(const std::string& data_dir, Resolver resolver, std::string& error);

}  // namespace chaxun::sites
