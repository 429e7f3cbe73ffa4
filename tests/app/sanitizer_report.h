// Whether a child process's standard error holds a sanitizer's report. A
// program that ends through quick_exit never returns the sanitizer's failure
// status, so tests that run one read its standard error instead.
#pragma once

#include <QByteArray>

namespace chaxun::app_test {

// True when `err` holds the start of an AddressSanitizer, LeakSanitizer or
// ThreadSanitizer report, or an UndefinedBehaviorSanitizer finding.
inline bool has_sanitizer_report(const QByteArray& err) {
  return err.contains("ERROR: AddressSanitizer") || err.contains("ERROR: LeakSanitizer") ||
         err.contains("WARNING: ThreadSanitizer") || err.contains("ThreadSanitizer: ") ||
         err.contains("runtime error: ");
}

}  // namespace chaxun::app_test
