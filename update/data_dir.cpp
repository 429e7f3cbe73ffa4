/*
 * Works out the data directories from environment values passed in as strings, never reading the
 * environment itself.
 */
#include "update/data_dir.h"

namespace chaxun::data {

std::string user_state_dir(std::string_view xdg_data_home, std::string_view home) {
  // A relative or empty XDG_DATA_HOME is ignored, and HOME is tried instead.
  if (!xdg_data_home.empty() && xdg_data_home.front() == '/') return std::string(xdg_data_home) + "/chaxun";
  if (!home.empty() && home.front() == '/') {
    std::string base(home);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes are dropped first: "/home/u//" gives "/home/u/.local/share/chaxun", and "/"
    // gives "/.local/share/chaxun".
    return (base == "/" ? "" : base) + "/.local/share/chaxun";
  }
  return {};
}

std::string current_link(std::string_view state_dir) {
  return state_dir.empty() ? std::string() : std::string(state_dir) + "/current";
}

// The first match wins: the option, then the environment value, then the existing user set, then
// the existing packaged data, else the fallback.
std::string resolve_data_dir(const DataDirChoice& choice) {
  if (choice.option) return *choice.option;
  if (!choice.env.empty()) return choice.env;
  if (!choice.user_current.empty() && choice.user_current_exists) return choice.user_current;
  if (!choice.packaged.empty() && choice.packaged_exists) return choice.packaged;
  return choice.fallback;
}

}  // namespace chaxun::data

namespace chaxun::data {

std::string service_pid_file(std::string_view xdg_runtime_dir) {
  if (xdg_runtime_dir.empty() || xdg_runtime_dir.front() != '/') return {};
  return std::string(xdg_runtime_dir) + "/chaxun-sites.pid";
}

}  // namespace chaxun::data
