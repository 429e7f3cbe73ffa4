/*
 * Carries out a step's recorded box writes on a LookupView, rewrites them in another form, and
 * prints them. apply turns each record into view calls. one_call_each rewrites kAppendLines
 * records as the kAppend records those calls would be. PrintTo renders a record for test failures.
 * apply and one_call_each both expand a listing through for_each_line, so a listing yields the
 * same per-line calls whichever path it takes.
 */
#include "lookups/box_write.h"

#include <algorithm>
#include <string_view>

#include "text/ascii.h"

namespace chaxun {

namespace {

// Calls f(call) for each line of a kAppendLines record, call holding the
// line and the text that follows it; one vector serves all the lines.
template <typename F>
void for_each_line(const BoxWrite& write, F&& f) {
  // A record with no texts lists its lines from the empty text, so each end in line_ends still
  // gives one call, with an empty line.
  const std::string_view lines = write.texts.empty() ? std::string_view() : std::string_view(write.texts[0]);
  std::vector<Text> call(2);
  if (write.texts.size() > 1) call[1] = write.texts[1];
  std::size_t begin = 0;
  for (std::size_t end : write.line_ends) {
    // Clamping keeps substr in range when an end lies past the text or below the previous end:
    // with a 5-byte text and ends {3, 9}, the lines are bytes 0–3 and 3–5, and an end below the
    // last gives an empty line.
    end = std::clamp(end, begin, lines.size());
    call[0].assign(lines.substr(begin, end - begin));
    f(call);
    begin = end;
  }
}

}  // namespace

void apply(const BoxWrites& writes, LookupView& view) {
  for (const BoxWrite& write : writes) {
    switch (write.kind) {
      case BoxWrite::Kind::kSet:
        // A kSet record without texts clears the box.
        view.set_content(write.box, write.texts.empty() ? Text() : write.texts.front());
        break;
      case BoxWrite::Kind::kAppend:
        view.append_text(write.box, write.texts);
        break;
      case BoxWrite::Kind::kSelectionStart:
        view.set_selection_start(write.box, write.position);
        break;
      case BoxWrite::Kind::kAppendLines:
        for_each_line(write, [&](std::vector<Text>& call) { view.append_text(write.box, call); });
        break;
    }
  }
}

BoxWrites one_call_each(const BoxWrites& writes) {
  BoxWrites out;
  for (const BoxWrite& write : writes) {
    if (write.kind != BoxWrite::Kind::kAppendLines) {
      out.push_back(write);
      continue;
    }
    for_each_line(write, [&](std::vector<Text>& call) { out.push_back(BoxWrite::append(write.box, call)); });
  }
  return out;
}

void PrintTo(const BoxWrite& write, std::ostream* out) {
  static constexpr const char* kKinds[] = {"set", "append", "selection_start", "append_lines"};
  *out << kKinds[static_cast<int>(write.kind)] << (write.box == Box::Input ? "(input" : "(display");
  if (write.kind == BoxWrite::Kind::kSelectionStart) *out << ", " << write.position;
  if (write.kind == BoxWrite::Kind::kAppendLines) {
    *out << ", ends";
    for (const std::size_t end : write.line_ends) *out << ' ' << end;
  }
  for (const Text& text : write.texts) {
    *out << ", \"";
    for (unsigned char c : text) {
      if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
        *out << static_cast<char>(c);
      } else {
        *out << "\\x" << kHexDigits[c >> 4] << kHexDigits[c & 0x0F];
      }
    }
    *out << '"';
  }
  *out << ')';
}

}  // namespace chaxun
