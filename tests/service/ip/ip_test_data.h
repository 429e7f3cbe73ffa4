// The real IP data files for tests: found through CHAXUN_DATA_DIR.
#pragma once

#include <cstdlib>
#include <string>

#include "service/common/mapped_file.h"

namespace chaxun::sites {

// The path of `name` in CHAXUN_DATA_DIR; "" when the variable is unset or the
// file is missing (the caller then skips).
inline std::string real_data_file(const std::string& name) {
  const char* dir = std::getenv("CHAXUN_DATA_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  const std::string path = std::string(dir) + "/" + name;
  return file_exists(path) ? path : std::string();
}

}  // namespace chaxun::sites
