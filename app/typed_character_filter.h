// The typed-character filter of an edit box: which characters typed on the
// keyboard (or committed by an input method) a box accepts, by its input mode.
// Only typed characters pass through here: text set by the program and pasted
// text never do.
#pragma once

#include <QObject>

class QKeyEvent;
class QString;

namespace chaxun {

// An edit box's input mode, with the numbers it has always had.
enum class InputMode : int {
  All = 0,         // every typed character
  DigitsOnly = 3,  // below code 32, digits "0".."9" and "-" only
};

// True when `mode` lets the typed character `c` (a UTF-16 code unit) in.
// DigitsOnly takes "-" anywhere and any number of times, and always takes
// control characters (codes below 32); a half of a surrogate pair is never
// taken there.
constexpr bool accepts_typed(InputMode mode, char16_t c) {
  return mode != InputMode::DigitsOnly || c < 32 || (c >= u'0' && c <= u'9') || c == u'-';
}

// Installed as an event filter on one edit box: drops the key presses whose
// text the box's mode does not accept, and keeps only the accepted characters
// of what an input method commits (the composition shown meanwhile is left
// alone). Changing the mode leaves the box's text as it is.
class TypedCharacterFilter final : public QObject {
 public:
  using QObject::QObject;
  InputMode mode() const { return mode_; }
  void set_mode(InputMode mode) { mode_ = mode; }
  // True when `mode` lets every character of `typed` in.
  static bool accepts_all(InputMode mode, const QString& typed);
  // True when the key press would insert its text into an edit box: printable
  // text, not held with Ctrl or Ctrl+Shift alone. Keys that insert nothing
  // (commands, Backspace, Delete, arrows) are never filtered.
  static bool types_text(const QKeyEvent& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InputMode mode_ = InputMode::All;
};

}  // namespace chaxun
