// The installed open data for the tests that read it: the directory named by
// CHAXUN_DATA_DIR. A test whose files are not there skips (GTEST_SKIP).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace chaxun::test {

// The directory CHAXUN_DATA_DIR names when the variable is set, not empty and
// the directory holds every one of `files`; "" otherwise. With no files, only
// a set, non-empty variable is asked for.
inline std::string real_data_dir(std::initializer_list<std::string_view> files = {}) {
  const char* dir = std::getenv("CHAXUN_DATA_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  for (const std::string_view file : files) {
    if (!std::filesystem::exists(std::filesystem::path(dir) / file)) return {};
  }
  return dir;
}

// The path of `file` in CHAXUN_DATA_DIR; "" when the variable is unset or
// empty or the file is missing.
inline std::string real_data_file(std::string_view file) {
  const std::string dir = real_data_dir({file});
  return dir.empty() ? dir : dir + "/" + std::string(file);
}

}  // namespace chaxun::test
