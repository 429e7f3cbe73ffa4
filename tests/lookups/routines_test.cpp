// The lookup routines end to end: the requests as a loopback fixture site
// receives them, what the boxes hold afterwards, and the order of the
// routines' calls into the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lookups/globals.h"
#include "lookups/lookups.h"
#include "lookups/pages/id_card.h"
#include "lookups/pages/phone.h"
#include "net/fetch.h"
#include "tests/fixtures/fixture_site.h"
#include "tests/lookups/gbk_samples.h"
#include "tests/lookups/recording_view.h"

namespace chaxun {
namespace {

using namespace gbk;
using test::RecordingView;
using test::ScriptedPages;
using test::ViewCall;

using Routine = void (*)(LookupView&, const Sites&, PageSource&);

TEST(LookupRoutines, RequestsAsTheSiteReceivesThemAndWhatTheBoxesShow) {
  struct Case {
    const char* rule;
    Routine routine;
    Text input;
    std::string request_line;
    std::string body;
    Text input_after;
    Text display_after;
  };
  const Text e_city = "%D6%D8%C7%EC%CA%D0";    // 重庆市
  const Text e_county = "%C1%BA%C6%BD%CF%D8";  // 梁平县
  const std::vector<Case> cases = {
      // Trimmed, unencoded; the wire encodes what cannot stand in a request
      // line. The whole answer shown.
      {"area code", Routine{lookup_area_code}, " 023-12345678 ", "GET /iii.asp?title=023-12345678 HTTP/1.1", "",
       " 023-12345678 ", kAreaCodeShown},
      {"area code with the hint's blank and GBK bytes", Routine{lookup_area_code},
       "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0 \xBF\xC9",  // 区号-电话 可
       "GET /iii.asp?title=%C7%F8%BA%C5-%B5%E7%BB%B0%20%BF%C9 HTTP/1.1", "",
       "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0 \xBF\xC9", kAreaCodeShown},
      // Reaches the fixture site through "host:port:8080".
      {"mobile", Routine{lookup_mobile}, "1390000", "GET /search.asp?action=mobile&mobile=1390000 HTTP/1.1", "",
       "1390000", kMobileShown},
      // The input box cleaned of scheme and last path part.
      {"ip", Routine{lookup_ip}, "http://www.example.com/a/b.html",
       "GET /ips.asp?ip=www.example.com/a&action=2 HTTP/1.1", "", "www.example.com/a",
       "222.177.0.1\r\n" + kIpLocation},
      {"own address", Routine{lookup_own_address}, "", "GET /tools/getmyip.php HTTP/1.1", "",
       Text(fixture::kEchoedAddress), ""},
      {"id card", Routine{lookup_id_card}, "50022819900101123X",
       "GET /idsearch/index.asp?action=idcard&userid=50022819900101123X&B1=%B2%E9+%D1%AF HTTP/1.1", "",
       "50022819900101123X", kIdCardShown},
      {"postal code", Routine{lookup_postal_get}, "405200",
       "GET /post/search.asp?area=%34%30%35%32%30%30&action=area2zip HTTP/1.1", "", "405200",
       kChongqingCity + kLiangpingCounty + " 405200"},
      // One place name: the search page, its trailing blank encoded.
      {"one place name", Routine{lookup_postal_place}, kLiangpingCounty + " ",
       "GET /post/search.asp?area=" + e_county + "%20&action=area2zip HTTP/1.1", "", kLiangpingCounty + " ",
       kChongqingCity + kLiangpingCounty + " 405200"},
      {"two place names", Routine{lookup_postal_place}, kPostalCounty, "POST /post/Search.aspx HTTP/1.1",
       "region=" + e_city + "&county=" + e_county, kPostalCounty, kPostalRowsShown},
      {"three place names", Routine{lookup_postal_place}, kPostalCounty + " " + kLiangshan,
       "POST /post/Search.aspx HTTP/1.1",
       "region=" + e_city + "&city=%CF%BD%CF%D8&county=" + e_county + "&address=%C1%BA%C9%BD%D5%F2",
       kPostalCounty + " " + kLiangshan, kPostalRowsShown},
  };
  fixture::FixtureSite site;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    RecordingView view(c.input);
    c.routine(view, site.sites(), network_pages());
    const std::vector<std::string> requests = site.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(net_test::head_lines(requests.back()).front(), c.request_line);
    EXPECT_EQ(net_test::body_of(requests.back()), c.body);
    EXPECT_EQ(view.content(Box::Input), c.input_after);
    EXPECT_EQ(view.content(Box::Display), c.display_after);
    // The fetch let the view handle its events before the body's piece and
    // once the body had ended.
    const std::vector<ViewCall> calls = view.calls();
    EXPECT_GE(std::count(calls.begin(), calls.end(), ViewCall::events()), 2);
  }
}

TEST(LookupRoutines, UnreachableSiteIsAnEmptyPage) {
  // A refused connection gives an empty body, processed like any page.
  const Sites nowhere = Sites::all_at("127.0.0.1:" + std::to_string(net_test::unused_port()));
  RecordingView id_view("50022819900101123X");
  lookup_id_card(id_view, nowhere, network_pages());
  EXPECT_EQ(id_view.content(Box::Display), Text(kIdBadInputMessage) + "\r\n\r\n\r\n");
  RecordingView mobile_view("1390000", "x");
  lookup_mobile(mobile_view, nowhere, network_pages());
  EXPECT_EQ(mobile_view.content(Box::Display), "x");
}

TEST(LookupRoutines, IpReadsTheInputBoxAfterEachWriteBack) {
  struct Case {
    const char* rule;
    Text input;
    std::vector<ViewCall> calls;
    std::string request;
  };
  const Text page_shown = "222.177.0.1\r\n" + kIpLocation;
  const ViewCall get = ViewCall::get(Box::Input);
  const ViewCall shown = ViewCall::set(Box::Display, page_shown);
  const std::vector<Case> cases = {
      // Scheme removed and written back, read again, last part cut and written
      // back, events handled, read a third time.
      {"scheme and path",
       "http://www.example.com/a/b.html",
       {get, ViewCall::set(Box::Input, "www.example.com/a/b.html"), get, ViewCall::set(Box::Input, "www.example.com/a"),
        ViewCall::events(), get, shown},
       "GET http://lookup.test/ips.asp?ip=www.example.com/a&action=2"},
      // Nothing to clean: no write-back; blanks trimmed for the URL only.
      {"plain host with blanks", " 1.2.3.4 ", {get, get, ViewCall::events(), get, shown},
       "GET http://lookup.test/ips.asp?ip=1.2.3.4&action=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    RecordingView view(c.input);
    ScriptedPages pages(fixture::page("ip.html"));
    lookup_ip(view, Sites::all_at("lookup.test"), pages);
    EXPECT_EQ(view.calls(), c.calls);
    EXPECT_EQ(pages.requests(), std::vector<std::string>{c.request});
  }
}

TEST(LookupRoutines, OwnAddressSetsTheIpKindBeforeAsking) {
  LookupMode.store(LookupKind::Postal);
  RecordingView view("x");
  ScriptedPages pages(" 10.0.0.1\r\n");
  lookup_own_address(view, Sites::all_at("echo.test"), pages);
  EXPECT_EQ(pages.modes(), std::vector<LookupKind>{LookupKind::Ip});
  EXPECT_EQ(pages.requests(), std::vector<std::string>{"GET http://echo.test/tools/getmyip.php"});
  EXPECT_EQ(view.calls(), std::vector<ViewCall>{ViewCall::set(Box::Input, " 10.0.0.1\r\n")});
}

TEST(LookupRoutines, PostalPlaceWithoutAnAnswerShowsNothing) {
  struct Case {
    const char* rule;
    Text input;
    Bytes answer;
    std::vector<std::string> requests;
  };
  const Text four_words = kPostalCounty + " " + kLiangshan + " 1";
  const std::vector<Case> cases = {
      // Four words: nothing asked, nothing written.
      {"four words", four_words, {}, {}},
      // The fetch's fallback body (255 zero bytes) is an empty answer.
      {"fallback body", kPostalCounty, Bytes(255, 0),
       {"POST http://postal.test/post/Search.aspx region=%D6%D8%C7%EC%CA%D0&county=%C1%BA%C6%BD%CF%D8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    RecordingView view(c.input);
    ScriptedPages pages({}, c.answer);
    lookup_postal_place(view, Sites::all_at("postal.test"), pages);
    EXPECT_EQ(pages.requests(), c.requests);
    // The input box read twice (words checked, then split), nothing written.
    EXPECT_EQ(view.calls(), (std::vector<ViewCall>{ViewCall::get(Box::Input), ViewCall::get(Box::Input)}));
  }
}

}  // namespace
}  // namespace chaxun
