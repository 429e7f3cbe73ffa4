#include "lookups/box_write.h"

#include "text/ascii.h"

namespace chaxun {

void apply(const BoxWrites& writes, LookupView& view) {
  for (const BoxWrite& write : writes) {
    switch (write.kind) {
      case BoxWrite::Kind::kSet:
        view.set_content(write.box, write.texts.empty() ? Text() : write.texts.front());
        break;
      case BoxWrite::Kind::kAppend:
        view.append_text(write.box, write.texts);
        break;
      case BoxWrite::Kind::kSelectionStart:
        view.set_selection_start(write.box, write.position);
        break;
    }
  }
}

void PrintTo(const BoxWrite& write, std::ostream* out) {
  static constexpr const char* kKinds[] = {"set", "append", "selection_start"};
  *out << kKinds[static_cast<int>(write.kind)] << (write.box == Box::Input ? "(input" : "(display");
  if (write.kind == BoxWrite::Kind::kSelectionStart) *out << ", " << write.position;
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
