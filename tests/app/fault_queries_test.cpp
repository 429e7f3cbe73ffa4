// Many queries in flight at once from the window, against a site that holds
// every answer until the test lets it go: the window stays responsive, every
// answer arrives, and closing the window with the queries in flight leaves
// it untouched while every worker still ends.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "app/lookup_window.h"
#include "lookups/page_source.h"
#include "lookups/site_contract.h"
#include "tests/fixtures/fixture_site.h"

using chaxun::Box;
using chaxun::LookupRoutines;
using chaxun::LookupView;
using chaxun::LookupWindow;
using chaxun::Text;

namespace {

constexpr int kQueries = 50;

// The area-code page of the fixtures, from a cpp-httplib server (a thread
// pool: requests wait in its queue while its threads are held) that holds
// each answer until release().
class HeldSite {
 public:
  HeldSite()
      : server_([this](httplib::Server& s) {
          s.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            ++arrived_;
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return open_; });
            res.set_content(chaxun::fixture::page("area_code.html"), "text/html; charset=gbk");
          });
        }) {}
  // Lets every held and later answer go; the server can then stop.
  ~HeldSite() { release(); }
  HeldSite(const HeldSite&) = delete;
  HeldSite& operator=(const HeldSite&) = delete;

  void release() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    released_.notify_all();
  }
  int arrived() const { return arrived_.load(); }
  chaxun::Sites sites() const { return chaxun::Sites::all_at("127.0.0.1:" + std::to_string(server_.port())); }

 private:
  std::atomic<int> arrived_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  // Last: its handlers use the members above.
  chaxun::net_test::HttpServer server_;
};

// The network's pages, counting the pages that came back whole.
class CountingPages final : public chaxun::PageSource {
 public:
  explicit CountingPages(Text expected) : expected_(std::move(expected)) {}
  Text get(std::string_view url, chaxun::LookupView& view) override {
    Text page = chaxun::network_pages().get(url, view);
    if (page == expected_) ++whole_;
    return page;
  }
  chaxun::Bytes post(std::string_view url, std::string_view body, chaxun::LookupView& view) override {
    return chaxun::network_pages().post(url, body, view);
  }
  int whole() const { return whole_.load(); }

 private:
  const Text expected_;
  std::atomic<int> whole_{0};
};

}  // namespace

class FaultQueriesTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void fifty_queries_against_a_slow_site_all_answer();
  void closing_the_window_with_queries_in_flight();

 private:
  // Presses Enter in the input box kQueries times (area-code lookups) and
  // waits until the site holds some of them.
  void start_queries();
  // True while the window's thread handles events: a zero timer fires.
  static bool window_thread_answers();

  HeldSite* site_ = nullptr;
  CountingPages* pages_ = nullptr;
  LookupWindow* window_ = nullptr;
  std::atomic<int> finished_{0};  // workers whose lookup returned
};

void FaultQueriesTest::init() {
  finished_ = 0;
  site_ = new HeldSite;
  pages_ = new CountingPages(chaxun::fixture::page("area_code.html"));
  LookupRoutines routines = LookupRoutines::at(site_->sites(), *pages_);
  routines.area_code = [this, lookup = routines.area_code](LookupView& view) {
    lookup(view);
    ++finished_;
  };
  window_ = new LookupWindow(std::move(routines));
  window_->show();
  QApplication::setActiveWindow(window_);
  QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void FaultQueriesTest::cleanup() {
  // Every worker has ended (or the test failed; then the workers are let go
  // and waited for before what they use is deleted).
  site_->release();
  QTRY_COMPARE_WITH_TIMEOUT(finished_.load(), kQueries, 60000);
  delete window_;
  window_ = nullptr;
  delete pages_;
  pages_ = nullptr;
  delete site_;
  site_ = nullptr;
}

void FaultQueriesTest::start_queries() {
  // The start state holds the area-code sample (it contains "-").
  for (int i = 0; i < kQueries; ++i) QTest::keyClick(window_->input_box(), Qt::Key_Return);
  QTRY_VERIFY(site_->arrived() > 0);
}

bool FaultQueriesTest::window_thread_answers() {
  bool fired = false;
  QTimer::singleShot(0, [&fired] { fired = true; });
  return QTest::qWaitFor([&fired] { return fired; }, 5000);
}

void FaultQueriesTest::fifty_queries_against_a_slow_site_all_answer() {
  start_queries();
  // All fifty are held: the window still handles events and takes keys.
  QVERIFY(window_thread_answers());
  window_->display_box()->setFocus();
  QTest::keyClicks(window_->display_box(), "typed");
  QCOMPARE(window_->get_content(Box::Display), Text("typed"));
  QCOMPARE(finished_.load(), 0);

  site_->release();
  QTRY_COMPARE_WITH_TIMEOUT(finished_.load(), kQueries, 60000);
  QCOMPARE(pages_->whole(), kQueries);
  QCOMPARE(site_->arrived(), kQueries);
  // The last write is an area-code answer (the fixture's text, with its ":"
  // shown as the wide colon), not what was typed.
  const Text shown = window_->get_content(Box::Display);
  QVERIFY(!shown.empty());
  QVERIFY(shown != "typed");
}

void FaultQueriesTest::closing_the_window_with_queries_in_flight() {
  start_queries();
  window_->set_content(Box::Display, "before close");
  window_->close();
  QVERIFY(!window_->isVisible());
  QVERIFY(window_thread_answers());

  // The held answers arrive after the close: every worker ends, and none
  // writes into the closed window.
  site_->release();
  QTRY_COMPARE_WITH_TIMEOUT(finished_.load(), kQueries, 60000);
  QCOMPARE(pages_->whole(), kQueries);
  QCOMPARE(window_->get_content(Box::Display), Text("before close"));
}

QTEST_MAIN(FaultQueriesTest)
#include "fault_queries_test.moc"
