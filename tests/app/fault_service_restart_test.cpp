// The local lookup service killed and started again while the window is
// open: the query made while it is gone finds nothing (and hangs nothing),
// the next query after the restart is answered as before.
#include <atomic>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/lookup_window.h"
#include "lookups/page_source.h"
#include "tests/app/sanitizer_report.h"

using chaxun::Box;
using chaxun::LookupRoutines;
using chaxun::LookupWindow;
using chaxun::Text;

namespace {

// chaxun-sites as a child process on 127.0.0.1.
class Service {
 public:
  Service() { process_.setProcessChannelMode(QProcess::SeparateChannels); }
  ~Service() { stop(); }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Starts the service on `port` (0: a free one) and waits for its
  // "listening on" line; returns the port it listens on, 0 on failure.
  int start(int port) {
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)};
    const QByteArray data = qgetenv("CHAXUN_DATA_DIR");
    if (!data.isEmpty()) arguments << QStringLiteral("--data") << QString::fromLocal8Bit(data);
    output_.clear();
    process_.start(QStringLiteral(CHAXUN_SITES_PROGRAM), arguments);
    if (!process_.waitForStarted(10000)) return 0;
    static const QRegularExpression kListening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    // Loading the data may take a while in a sanitizer build.
    const bool listening = QTest::qWaitFor(
        [&] {
          output_ += process_.readAllStandardOutput();
          match = kListening.match(QString::fromLatin1(output_));
          return match.hasMatch() || process_.state() == QProcess::NotRunning;
        },
        60000);
    return listening && match.hasMatch() ? match.captured(1).toInt() : 0;
  }
  void kill() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  // Ends the service the ordinary way (SIGTERM); true when it exited with 0.
  bool stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    return process_.waitForFinished(30000) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }
  QByteArray errors() { return process_.readAllStandardError(); }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace

class FaultServiceRestartTest : public QObject {
  Q_OBJECT

 private slots:
  void next_query_after_restart_works();
};

void FaultServiceRestartTest::next_query_after_restart_works() {
  Service service;
  const int port = service.start(0);
  QVERIFY2(port > 0, "chaxun-sites did not start");

  // Declared before the window: its workers count here until they end.
  std::atomic<int> finished{0};
  LookupRoutines routines =
      LookupRoutines::at(chaxun::Sites::all_at("127.0.0.1:" + std::to_string(port)), chaxun::network_pages());
  routines.area_code = [&finished, lookup = routines.area_code](chaxun::LookupView& view) {
    lookup(view);
    ++finished;
  };
  LookupWindow window(std::move(routines));
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // One area-code lookup of the start state's sample, to its end; the
  // display box is marked first so that a lookup writing nothing shows.
  auto query = [&window, &finished] {
    const int before = finished.load();
    window.set_content(Box::Display, "not written");
    QTest::keyClick(window.input_box(), Qt::Key_Return);
    return QTest::qWaitFor([&] { return finished.load() > before; }, 30000);
  };

  QVERIFY(query());
  const Text answer = window.get_content(Box::Display);
  QVERIFY(!answer.empty());
  QVERIFY(answer != "not written");

  // Gone: the connection is refused, the page is empty, the box shows it.
  service.kill();
  QVERIFY(query());
  QCOMPARE(window.get_content(Box::Display), Text());

  // Back on the same port, with the window still open.
  QCOMPARE(service.start(port), port);
  QVERIFY(query());
  QCOMPARE(window.get_content(Box::Display), answer);

  QVERIFY(service.stop());
  const QByteArray errors = service.errors();
  QVERIFY2(!chaxun::app_test::has_sanitizer_report(errors), errors.constData());
}

QTEST_MAIN(FaultServiceRestartTest)
#include "fault_service_restart_test.moc"
