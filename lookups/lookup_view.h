// The window as the lookups see it: the two edit boxes, the operations a
// worker uses on them, and the event pump. The window layer implements it so
// that each box operation runs on the window's thread while the calling worker
// waits; tests implement it in memory.
#pragma once

#include <vector>

#include "text/text.h"

namespace chaxun {

enum class Box {
  Input,    // the input box
  Display,  // the display box
};

class LookupView {
 public:
  virtual ~LookupView() = default;

  // The box's current text (code page 936).
  virtual Text get_content(Box box) = 0;
  // Replaces the box's whole text.
  virtual void set_content(Box box, const Text& text) = 0;
  // For each text in turn: caret to the end (nothing selected), scroll it into
  // view, insert the text. Afterwards the caret stands after the last text.
  virtual void append_text(Box box, const std::vector<Text>& texts) = 0;
  // Caret to `position` (0 = before the first character, -1 = at the end),
  // nothing selected, scrolled into view.
  virtual void set_selection_start(Box box, int position) = 0;

  // Lets the events already waiting for the calling thread be handled and
  // returns when none is left. Unlike the box operations it runs on the
  // calling thread itself: on a worker thread these are that thread's own
  // events, never the window's. The page fetch calls it while a page arrives.
  // A view without events of its own keeps this default, which does nothing.
  virtual void process_events() {}
};

}  // namespace chaxun
