// What a lookup writes into the two edit boxes, as data: the page processing
// returns these records, and apply() carries them out on a LookupView, so the
// processing stays pure and tests compare the writes as values.
#pragma once

#include <ostream>
#include <vector>

#include "lookups/lookup_view.h"
#include "text/text.h"

namespace chaxun {

struct BoxWrite {
  enum class Kind {
    kSet,             // set_content(box, texts[0])
    kAppend,          // one append_text(box, texts) call
    kSelectionStart,  // set_selection_start(box, position)
  };
  Kind kind = Kind::kSet;
  Box box = Box::Display;
  std::vector<Text> texts;  // kSet: exactly one text; kAppend: the call's texts
  int position = 0;         // kSelectionStart only

  static BoxWrite set(Box box, Text text) { return {Kind::kSet, box, {std::move(text)}, 0}; }
  static BoxWrite append(Box box, std::vector<Text> texts) { return {Kind::kAppend, box, std::move(texts), 0}; }
  static BoxWrite selection_start(Box box, int position) { return {Kind::kSelectionStart, box, {}, position}; }

  bool operator==(const BoxWrite&) const = default;
};

// The writes of one step, in order.
using BoxWrites = std::vector<BoxWrite>;

// Carries out `writes` on `view`, in order, one view operation per record.
void apply(const BoxWrites& writes, LookupView& view);

// Readable form for test failures: kind, box and the texts with bytes outside
// printable ASCII as \xHH.
void PrintTo(const BoxWrite& write, std::ostream* out);

}  // namespace chaxun
