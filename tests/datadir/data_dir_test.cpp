#include "datadir/data_dir.h"

#include <gtest/gtest.h>

namespace chaxun::data {
namespace {

TEST(ResolveDataDir, FirstSourceThatHoldsWins) {
  struct Case {
    DataDirChoice choice;
    std::string expected;
  };
  const Case cases[] = {
      // The option wins over everything, even the environment.
      {{"/opt/d", "/env", "/h/current", true, "/usr/share/chaxun/data", true, "/src/data"}, "/opt/d"},
      // The environment comes next.
      {{std::nullopt, "/env", "/h/current", true, "/usr/share/chaxun/data", true, "/src/data"}, "/env"},
      // The user's updated set, as the link's path (a reload follows the link).
      {{std::nullopt, "", "/h/current", true, "/usr/share/chaxun/data", true, "/src/data"}, "/h/current"},
      // A dangling or missing link falls through to the packaged data.
      {{std::nullopt, "", "/h/current", false, "/usr/share/chaxun/data", true, "/src/data"}, "/usr/share/chaxun/data"},
      // Without the packaged data, the source tree's data/.
      {{std::nullopt, "", "", false, "/usr/share/chaxun/data", false, "/src/data"}, "/src/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(resolve_data_dir(c.choice), c.expected);
  }
}

TEST(UserStateDir, FromXdgOrHomeOnlyWhenAbsolute) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x", "/home/u", "/x/chaxun"},                     // XDG_DATA_HOME first
      {"", "/home/u", "/home/u/.local/share/chaxun"},     // else HOME
      {"rel", "/home/u/", "/home/u/.local/share/chaxun"}, // a relative XDG value is ignored; HOME's "/" dropped
      {"", "relative", ""},                               // no absolute place: none
      {"", "/", "/.local/share/chaxun"},                  // root's home
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg) + "|" + c.home);
    EXPECT_EQ(user_state_dir(c.xdg, c.home), c.expected);
  }
  EXPECT_EQ(service_pid_file("/run/user/1000"), "/run/user/1000/chaxun-sites.pid");
  EXPECT_EQ(service_pid_file("tmp"), "");
}

}  // namespace
}  // namespace chaxun::data
