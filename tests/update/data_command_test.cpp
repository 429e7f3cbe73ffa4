#include "update/data_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace chaxun::data {
namespace {

TEST(DataCommandLine, CommandsOptionsAndMistakes) {
  using A = DataCommand::Action;
  struct Case {
    std::vector<std::string> args;
    std::optional<A> action;  // nullopt: refused
  };
  const Case cases[] = {
      {{}, A::kUpdate},                              // no command updates
      {{"update", "--check"}, A::kCheck},            // --check only reports
      {{"--check"}, A::kCheck},                      // also without the word
      {{"check"}, A::kCheck},                        // the command form
      {{"rollback", "--state=/s"}, A::kRollback},    // --name=value
      {{"status", "--base", "/b"}, A::kStatus},      // --name value
      {{"rollback", "--check"}, std::nullopt},       // --check belongs to update
      {{"update", "rollback"}, std::nullopt},        // one command at a time
      {{"--registry"}, std::nullopt},                // a missing value
      {{"--registry=", "update"}, std::nullopt},     // an empty value
      {{"--state", "/a", "--state", "/b"}, std::nullopt},  // a repeat
      {{"upgrade"}, std::nullopt},                   // an unknown word
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    const auto command = parse_data_command(c.args, error);
    ASSERT_EQ(command.has_value(), c.action.has_value()) << error;
    if (command) {
      EXPECT_EQ(command->action, *c.action);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace chaxun::data
