// What a lookup writes into the two edit boxes, as data: the page processing
// returns these records, and apply() carries them out on a LookupView, so the
// processing stays pure and tests compare the writes as values.
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "lookups/lookup_view.h"
#include "text/text.h"

namespace chaxun {

struct BoxWrite {
  enum class Kind {
    kSet,             // set_content(box, texts[0])
    kAppend,          // one append_text(box, texts) call
    kSelectionStart,  // set_selection_start(box, position)
    kAppendLines,     // one append_text(box, {line, texts[1]}) call per line
  };
  Kind kind = Kind::kSet;
  Box box = Box::Display;
  // kSet: exactly one text; kAppend: the call's texts; kAppendLines: the
  // lines one after another, then the text that follows each line.
  std::vector<Text> texts;
  int position = 0;  // kSelectionStart only
  // kAppendLines only: where each line ends in texts[0], ascending; line i
  // runs from line_ends[i - 1] (0 for the first) to line_ends[i].
  std::vector<std::size_t> line_ends;

  // The factories move their texts in: a braced list of texts would copy
  // each, and a page shown whole is the largest text a lookup has.
  static BoxWrite set(Box box, Text text) { return {Kind::kSet, box, texts_of(std::move(text)), 0, {}}; }
  static BoxWrite append(Box box, std::vector<Text> texts) { return {Kind::kAppend, box, std::move(texts), 0, {}}; }
  static BoxWrite selection_start(Box box, int position) { return {Kind::kSelectionStart, box, {}, position, {}}; }
  // A listing: one append per line, the lines held in one text rather than
  // a record each, so a page of many rows costs no allocation per row.
  static BoxWrite append_lines(Box box, Text lines, std::vector<std::size_t> line_ends, Text line_end) {
    return {Kind::kAppendLines, box, texts_of(std::move(lines), std::move(line_end)), 0, std::move(line_ends)};
  }

  bool operator==(const BoxWrite&) const = default;

 private:
  template <typename... Texts>
  static std::vector<Text> texts_of(Texts&&... texts) {
    std::vector<Text> out;
    out.reserve(sizeof...(texts));
    (out.push_back(std::move(texts)), ...);
    return out;
  }
};

// The writes of one step, in order.
using BoxWrites = std::vector<BoxWrite>;

// The writes given, in order, moved into the list (a braced list would copy
// each record with its texts).
template <typename... Writes>
BoxWrites writes_of(Writes&&... writes) {
  BoxWrites out;
  out.reserve(sizeof...(writes));
  (out.push_back(std::forward<Writes>(writes)), ...);
  return out;
}

// Carries out `writes` on `view`, in order: one view operation per record,
// and one append per line of a kAppendLines record.
void apply(const BoxWrites& writes, LookupView& view);

// The same writes with each kAppendLines record spelled out as the kAppend
// records of its calls (an empty listing as none): apply gives the same view
// calls for both, and tests compare writes in this form.
BoxWrites one_call_each(const BoxWrites& writes);

// Readable form for test failures: kind, box and the texts with bytes outside
// printable ASCII as \xHH.
void PrintTo(const BoxWrite& write, std::ostream* out);

}  // namespace chaxun
