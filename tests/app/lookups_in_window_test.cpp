// Each kind of lookup through the window against a loopback fixture site:
// type into the input box, press Enter, read the display box.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/gbk.h"
#include "app/lookup_window.h"
#include "app/ui_texts.h"
#include "lookups/pages/id_card.h"
#include "lookups/pages/phone.h"
#include "tests/fixtures/fixture_site.h"
#include "tests/lookups/gbk_samples.h"

using chaxun::Box;
using chaxun::LookupRoutines;
using chaxun::LookupWindow;
using chaxun::Text;
using namespace chaxun::gbk;

namespace {

// The display box gives its line ends as CR LF.
Text with_crlf(const Text& text) { return chaxun::replace_all(chaxun::replace_all(text, "\r\n", "\n"), "\n", "\r\n"); }

}  // namespace

class LookupsInWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void phone();
  void ip_and_own_address();
  void id_card();
  void postal();

 private:
  // Empties the input box, types `text` into it and presses Enter.
  void query(const QString& text);
  Text display() { return window_->get_content(Box::Display); }

  chaxun::fixture::FixtureSite* site_ = nullptr;
  LookupWindow* window_ = nullptr;
};

void LookupsInWindowTest::init() {
  site_ = new chaxun::fixture::FixtureSite;
  window_ = new LookupWindow(LookupRoutines::at(site_->sites(), chaxun::network_pages()));
  window_->show();
  QApplication::setActiveWindow(window_);
  QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void LookupsInWindowTest::cleanup() {
  delete window_;
  window_ = nullptr;
  delete site_;
  site_ = nullptr;
}

void LookupsInWindowTest::query(const QString& text) {
  QLineEdit* input = window_->input_box();
  input->setFocus();
  input->clear();
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
  QCOMPARE(input->text(), text);
  QTest::keyClick(input, Qt::Key_Return);
}

void LookupsInWindowTest::phone() {
  // The start state: the area-code sample in the input box; Enter shows the
  // site's whole answer.
  QTest::keyClick(window_->input_box(), Qt::Key_Return);
  QTRY_COMPARE(display(), with_crlf(kAreaCodeShown));
  // Seven digits: the five mobile lines.
  query(QStringLiteral("1390000"));
  QTRY_COMPARE(display(), kMobileShown);
}

void LookupsInWindowTest::ip_and_own_address() {
  // The IP button fills the input box with the caller's own address.
  QTest::mouseClick(window_->ip_button(), Qt::LeftButton);
  QTRY_COMPARE(window_->get_content(Box::Input), Text(chaxun::fixture::kEchoedAddress));
  // A URL is cut to host and path before its last "/" and looked up.
  query(QStringLiteral("http://www.example.com/a/b.html"));
  QTRY_COMPARE(display(), "222.177.0.1\r\n" + kIpLocation);
  QCOMPARE(window_->get_content(Box::Input), Text("www.example.com/a"));
}

void LookupsInWindowTest::id_card() {
  QTest::mouseClick(window_->id_button(), Qt::LeftButton);
  query(QStringLiteral("50022819900101123X"));
  QTRY_COMPARE(display(), kIdCardShown);
}

void LookupsInWindowTest::postal() {
  // The postal button's sample, two place names typed anew: the form's rows.
  QTest::mouseClick(window_->postal_button(), Qt::LeftButton);
  QCOMPARE(window_->get_content(Box::Input), Text(chaxun::ui::kPostalSample));
  query(chaxun::gbk_to_qstring(chaxun::ui::kPostalSample));
  QTRY_COMPARE(display(), kPostalRowsShown);
  QCOMPARE(chaxun::net_test::body_of(site_->requests().back()),
           std::string("region=%D6%D8%C7%EC%CA%D0&county=%C1%BA%C6%BD%CF%D8"));
  // A postal code: the search page's one result.
  query(QStringLiteral("405200"));
  QTRY_COMPARE(display(), kChongqingCity + kLiangpingCounty + " 405200");
}

QTEST_MAIN(LookupsInWindowTest)
#include "lookups_in_window_test.moc"
