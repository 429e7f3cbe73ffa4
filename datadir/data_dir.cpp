/*
 * Works out the data directory and the updater's paths. The pure functions take the environment
 * values and file-system facts as arguments. data_dir_for_this_run gathers those facts into a
 * DataDirChoice, with the current link checked for existence, and hands it to resolve_data_dir.
 */
#include "datadir/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace chaxun::data {

std::string user_state_dir(std::string_view xdg_data_home, std::string_view home) {
  if (!xdg_data_home.empty() && xdg_data_home.front() == '/') return std::string(xdg_data_home) + "/chaxun";
  if (!home.empty() && home.front() == '/') {
    std::string base(home);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return (base == "/" ? "" : base) + "/.local/share/chaxun";
  }
  return {};
}

std::string current_link(std::string_view state_dir) {
  return state_dir.empty() ? std::string() : std::string(state_dir) + "/current";
}

std::string resolve_data_dir(const DataDirChoice& choice) {
  // A given option wins even when it is the empty string; only the environment value is skipped
  // when empty.
  if (choice.option) return *choice.option;
  if (!choice.env.empty()) return choice.env;
  if (!choice.user_current.empty() && choice.user_current_exists) return choice.user_current;
  if (!choice.packaged.empty() && choice.packaged_exists) return choice.packaged;
  return choice.fallback;
}

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw, so an unreadable path counts as not a directory.
  // is_directory follows a symbolic link, so a dangling current link counts as absent.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string_view packaged_data_dir() { return CHAXUN_PACKAGED_DATA_DIR; }

std::string user_state_dir_for_this_run() { return user_state_dir(env("XDG_DATA_HOME"), env("HOME")); }

std::string data_dir_for_this_run(const std::optional<std::string>& option, std::string_view fallback) {
  DataDirChoice choice;
  choice.option = option;
  choice.env = env("CHAXUN_DATA_DIR");
  choice.user_current = current_link(user_state_dir_for_this_run());
  choice.user_current_exists = is_directory(choice.user_current);
  choice.packaged = std::string(packaged_data_dir());
  choice.packaged_exists = is_directory(choice.packaged);
  choice.fallback = std::string(fallback);
  return resolve_data_dir(choice);
}

}  // namespace chaxun::data

namespace chaxun::data {

std::string service_pid_file(std::string_view xdg_runtime_dir) {
  // A relative or empty runtime directory yields "", the no-file answer.
  if (xdg_runtime_dir.empty() || xdg_runtime_dir.front() != '/') return {};
  return std::string(xdg_runtime_dir) + "/chaxun-sites.pid";
}

}  // namespace chaxun::data
