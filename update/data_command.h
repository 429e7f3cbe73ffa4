// The command line of chaxun-data.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chaxun::data {

struct DataCommand {
  enum class Action { kUpdate, kCheck, kRollback, kStatus, kHelp, kVersion };
  Action action = Action::kUpdate;
  std::optional<std::string> registry;  // --registry URL
  std::optional<std::string> state_dir; // --state DIR
  std::optional<std::string> base_dir;  // --base DIR
};

// Parses the arguments after the program name: one command (update, check,
// rollback, status; update when none), --check (update --check is check),
// --registry URL, --state DIR, --base DIR (each also as --name=value, at most
// once, the value not empty), --help, --version. nullopt, with `error` a
// one-line message, for anything else: an unknown word, two commands,
// --check with another command than update, a missing value, a repeat.
std::optional<DataCommand> parse_data_command(const std::vector<std::string>& args, std::string& error);

// The --help text.
std::string data_help_text(const std::string& default_state_dir, const std::string& default_base_dir);

}  // namespace chaxun::data
