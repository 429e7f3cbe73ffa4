// The mobile cells as the lookup's own pattern finds them, the plain way:
// "&nbsp;" as a blank, then group 1 of every match of the cell pattern. The
// lookup finds them by scanning for the pattern's fixed texts instead; tests
// and the fuzz target compare it with this.
#pragma once

#include <string_view>
#include <vector>

#include "lookups/site_contract.h"
#include "text/pattern.h"
#include "text/text.h"

namespace chaxun::ref {

inline std::vector<Text> mobile_cells(std::string_view page) {
  static const Pattern pattern = [] {
    Pattern p;
    p.compile(site::kMobileCellPattern);
    return p;
  }();
  const Text subject = replace_all(page, site::kNbsp, " ");
  std::vector<Text> values;
  for (const PatternMatch& m : pattern.search_all(subject)) values.push_back(group_text(m, subject, 1));
  return values;
}

}  // namespace chaxun::ref
