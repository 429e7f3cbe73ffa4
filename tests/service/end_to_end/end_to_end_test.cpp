// The program's lookups against chaxun-sites with the real data: one query per
// kind, through the lookup routines, the page fetch and the service over
// loopback, and what the window's boxes then hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lookups/lookups.h"
#include "lookups/page_source.h"
#include "lookups/sites.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"
#include "service/server/router.h"
#include "service/server/sites_server.h"
#include "tests/lookups/recording_view.h"
#include "tests/support/real_data.h"

namespace chaxun {
namespace {

using sites::Kind;
using sites::KindLoader;
using sites::Router;
using sites::SitesServer;

// Starts one SitesServer for the whole suite on a loopback port and points every lookup at it.
// Tests skip when the data directory is unset or a kind reports its data as not installed.
class EndToEnd : public ::testing::Test {
 protected:
  // Runs once before the suite. The four kinds are loaded in turn; the first load failure is saved
  // in load_error_ and ends setup, and SetUp then turns it into a failure for every test.
  static void SetUpTestSuite() {
    const std::string dir = test::real_data_dir();
    // With no data directory nothing is started and server_ stays null; SetUp skips before it
    // checks the pointer.
    if (dir.empty()) return;
    std::vector<std::unique_ptr<Kind>> kinds;
    for (const KindLoader load : {KindLoader{sites::load_phone_kind}, KindLoader{sites::load_ip_kind},
                                  KindLoader{sites::load_id_card_kind}, KindLoader{sites::load_postal_kind}}) {
      std::string error;
      std::unique_ptr<Kind> kind = load(dir, error);
      if (!kind) {
        load_error_ = error;
        return;
      }
      // A kind can load without its data. A report line saying so is kept, the last one winning,
      // and makes SetUp skip instead of fail.
      for (const std::string& line : kind->report()) {
        if (line.find("not installed") != std::string::npos) missing_ = line;
      }
      kinds.push_back(std::move(kind));
    }
    std::string error;
    // Router::make takes the loaded kinds by move and fills error when it returns nothing.
    std::optional<Router> router = Router::make(std::move(kinds), error);
    ASSERT_TRUE(router) << error;
    server_ = new SitesServer(std::move(*router));
    // Port 0 lets the system choose a free port; sites() reads the chosen one back through port().
    ASSERT_TRUE(server_->bind("127.0.0.1", 0, error)) << error;
    // serve() runs on its own thread. The yield loop holds setup until running() is true, so no
    // test connects before the server is serving.
    thread_ = new std::thread([] { server_->serve(); });
    while (!server_->running()) std::this_thread::yield();
  }

  // stop() comes before join() so that serve() returns and join does not block. Either pointer may
  // still be null when setup returned early.
  static void TearDownTestSuite() {
    if (server_ != nullptr) server_->stop();
    if (thread_ != nullptr) thread_->join();
    delete thread_;
    delete server_;
    thread_ = nullptr;
    server_ = nullptr;
  }

  // The checks run in this order: an unset directory skips, a load error fails, missing data
  // skips, and only then must a server exist.
  void SetUp() override {
    if (test::real_data_dir().empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR is not set";
    ASSERT_TRUE(load_error_.empty()) << load_error_;
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    ASSERT_NE(server_, nullptr);
  }

  // Every site the lookups use is pointed at the one local server's actual port.
  Sites sites() const { return Sites::all_at("127.0.0.1:" + std::to_string(server_->port())); }

  // These are static so that one server and its thread outlive each test. They are raw pointers,
  // created in SetUpTestSuite and deleted in TearDownTestSuite.
  static inline SitesServer* server_ = nullptr;
  static inline std::thread* thread_ = nullptr;
  static inline std::string load_error_;
  static inline std::string missing_;
};

bool contains(const Text& text, std::string_view part) { return text.find(part) != Text::npos; }

TEST_F(EndToEnd, MobileNumberShowsItsFiveLines) {
  test::RecordingView view("13912345678");
  lookup_mobile(view, sites(), network_pages());
  // The display lines are joined with CRLF, and the last line has none.
  EXPECT_EQ(view.content(Box::Display),
            "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xA3\xBA" "13912345678\r\n"                 // 手机号码：
            "\xBA\xC5\xB9\xE9\xCA\xF4\xB5\xD8\xA3\xBA\xBD\xAD\xCB\xD5 \xB3\xA3\xD6\xDD\r\n"  // 号归属地：江苏 常州
            "\xBF\xA8 \xC0\xE0 \xD0\xCD\xA3\xBA\xD6\xD0\xB9\xFA\xD2\xC6\xB6\xAF\r\n"         // 卡 类 型：中国移动
            "\xC7\xF8    \xBA\xC5\xA3\xBA" "0519\r\n"                                         // 区    号：
            "\xD3\xCA    \xB1\xE0\xA3\xBA" "213000");                                         // 邮    编：
}

TEST_F(EndToEnd, AreaCodeShowsItsPlaces) {
  test::RecordingView view("0519-88888888");
  lookup_area_code(view, sites(), network_pages());
  const Text shown = view.content(Box::Display);
  EXPECT_TRUE(contains(shown, "\xC7\xF8\xBA\xC5 0519\xA3\xBA")) << shown;  // 区号 0519：
  EXPECT_TRUE(contains(shown, "\xBD\xAD\xCB\xD5 \xB3\xA3\xD6\xDD")) << shown;  // 江苏 常州
  // The shown text must hold no ASCII colon.
  EXPECT_FALSE(contains(shown, ":")) << shown;
}

TEST_F(EndToEnd, IpAddressShowsTheAddressAndItsLocation) {
  test::RecordingView view("http://114.114.114.114/index.html");
  lookup_ip(view, sites(), network_pages());
  // The lookup strips the scheme and path and writes the bare address back into the input box.
  EXPECT_EQ(view.content(Box::Input), "114.114.114.114");
  const Text shown = view.content(Box::Display);
  // rfind from 0 checks that the display starts with the address line.
  EXPECT_EQ(shown.rfind("114.114.114.114\r\n", 0), 0u) << shown;
  EXPECT_TRUE(contains(shown, "\xB4\xBF\xD5\xE6")) << shown;  // 纯真: the source with the newest data
}

TEST_F(EndToEnd, OwnAddressFillsTheInputBox) {
  test::RecordingView view("x");
  lookup_own_address(view, sites(), network_pages());
  const Text address = view.content(Box::Input);
  EXPECT_FALSE(address.empty());
  // The own address may be IPv4 or IPv6, so only hex digits, dots and colons are allowed.
  EXPECT_EQ(address.find_first_not_of("0123456789abcdefABCDEF.:"), Text::npos) << address;
}

TEST_F(EndToEnd, IdCardShowsFourLines) {
  test::RecordingView view("500228199707010015");
  lookup_id_card(view, sites(), network_pages());
  const Text shown = view.content(Box::Display);
  // The display must start with the sex line, label included.
  EXPECT_EQ(shown.rfind("        \xD0\xD4  \xB1\xF0\xA3\xBA\xC4\xD0\r\n", 0), 0u) << shown;  // 性  别：男
  EXPECT_TRUE(contains(shown, "1997")) << shown;
  EXPECT_TRUE(contains(shown, "\xC1\xBA\xC6\xBD\xCF\xD8")) << shown;  // 梁平县, as named in 1997
  EXPECT_TRUE(contains(shown, "\xC1\xBA\xC6\xBD\xC7\xF8")) << shown;  // 梁平区, its present name
}

TEST_F(EndToEnd, PostalCodeAndPlaceSearches) {
  test::RecordingView by_code("405200");
  lookup_postal_get(by_code, sites(), network_pages());
  EXPECT_TRUE(contains(by_code.content(Box::Display), "\xC1\xBA\xC6\xBD")) << by_code.content(Box::Display);  // 梁平

  test::RecordingView by_place("\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8");  // 重庆市 梁平县
  lookup_postal_place(by_place, sites(), network_pages());
  const Text rows = by_place.content(Box::Display);
  EXPECT_TRUE(contains(rows, "405200")) << rows;
  // Unlike the mobile display, the place search output must end with CRLF. A body shorter than two
  // bytes is compared whole, and so fails.
  EXPECT_EQ(rows.size() >= 2 ? rows.substr(rows.size() - 2) : rows, "\r\n");
}

}  // namespace
}  // namespace chaxun
