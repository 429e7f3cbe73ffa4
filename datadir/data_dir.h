// Where chaxun's programs find the data directory, and where the data updater
// keeps the data sets it installs. Pure: the callers read the environment and
// the file system and pass what they found.
//
// Layout of the updater's state directory (default $XDG_DATA_HOME/chaxun, or
// ~/.local/share/chaxun):
//   sets/<stamp>/   one complete data directory per installed update
//   current         symbolic link to the data set in use
//   previous        symbolic link to the set in use before it (rollback)
//   update.lock     held (flock) by the one update or rollback running
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chaxun::data {

// The updater's state directory: `xdg_data_home` + "/chaxun" when that is an
// absolute path, else `home` + "/.local/share/chaxun" when `home` is absolute,
// else "" (no place for user data: the caller then uses the packaged data
// only). Either argument may be empty.
std::string user_state_dir(std::string_view xdg_data_home, std::string_view home);

// The link to the data set in use inside a state directory; "" for "".
std::string current_link(std::string_view state_dir);

// What the data directory is chosen from, first match wins:
struct DataDirChoice {
  std::optional<std::string> option;  // --data DIR, when given (even if empty)
  std::string env;                    // $CHAXUN_DATA_DIR, "" when unset
  std::string user_current;           // current_link(user state dir), "" when none
  bool user_current_exists = false;   // the link resolves to a directory
  std::string packaged;               // the packaged data (/usr/share/chaxun/data)
  bool packaged_exists = false;       // that directory exists
  std::string fallback;               // the source tree's data/, used last
};

// The data directory: the option; else the environment when not empty; else
// the user's current set when it exists (as the link's path, not its target,
// so that a reload after an update reads the new set); else the packaged data
// when it exists; else `fallback`.
std::string resolve_data_dir(const DataDirChoice& choice);

// Where the packaged data is installed (the chaxun-data package), fixed at
// build time: "/usr/share/chaxun/data" for the prefix /usr.
std::string_view packaged_data_dir();

// user_state_dir() of this run's $XDG_DATA_HOME and $HOME. Not pure: it
// reads the environment.
std::string user_state_dir_for_this_run();

// The data directory for this run of a program: resolve_data_dir over
// `option` (--data), $CHAXUN_DATA_DIR, the user's current set under
// $XDG_DATA_HOME or $HOME, the packaged data (fixed at build time) and
// `fallback`. Not pure: it reads the environment and asks the file system
// which of the directories exist. Every program (the window, chaxun-sites,
// chaxun-query) chooses its data with it.
std::string data_dir_for_this_run(const std::optional<std::string>& option, std::string_view fallback);

}  // namespace chaxun::data

namespace chaxun::data {

// The file holding the process id of a chaxun-sites the window started
// itself: $XDG_RUNTIME_DIR/chaxun-sites.pid; "" when `xdg_runtime_dir` is not
// an absolute path.
std::string service_pid_file(std::string_view xdg_runtime_dir);

}  // namespace chaxun::data
