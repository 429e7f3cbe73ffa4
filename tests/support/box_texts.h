// The texts of the window's two edit boxes after a lookup's writes, as plain
// strings: tests of the lookup service run its pages through the lookups' own
// page processing and check what the window would then show.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "lookups/box_write.h"
#include "lookups/lookup_view.h"
#include "text/text.h"

namespace chaxun::test {

struct BoxTexts {
  Text input;
  Text display;
  bool operator==(const BoxTexts&) const = default;
};

// The boxes after `writes`, carried out by chaxun::apply on boxes that held
// `before` (both empty by default): a set replaces the box's text, an append
// adds its texts at the end, a caret move leaves the text as it is. No writes
// leave `before` unchanged.
inline BoxTexts box_texts(const BoxWrites& writes, BoxTexts before = {}) {
  class Boxes final : public LookupView {
   public:
    explicit Boxes(BoxTexts texts) : texts_(std::move(texts)) {}
    Text get_content(Box box) override { return text(box); }
    void set_content(Box box, const Text& value) override { text(box) = value; }
    void append_text(Box box, const std::vector<Text>& texts) override {
      for (const Text& t : texts) text(box) += t;
    }
    void set_selection_start(Box, int) override {}
    BoxTexts texts_;

   private:
    Text& text(Box box) { return box == Box::Input ? texts_.input : texts_.display; }
  };
  Boxes boxes(std::move(before));
  chaxun::apply(writes, boxes);
  return std::move(boxes.texts_);
}

// `text` split at every CR LF, empty pieces kept: "a\r\nb" gives {"a", "b"},
// "a\r\n" gives {"a", ""}, "" gives {""}.
inline std::vector<Text> box_lines(std::string_view text) {
  std::vector<Text> lines;
  for (;;) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 2);
  }
}

}  // namespace chaxun::test
