#pragma once

#include <memory>
#include <string>

#include "service/common/kind.h"

namespace chaxun::sites {

std::unique_ptr<Kind> load_ip_kind(const std::string& data_dir, std::string& error);

}  // namespace chaxun::sites
