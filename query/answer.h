// One query's answer as chaxun-query writes it: the kind asked, whether it
// was answered, a one-line summary, why not, and the lookup service's JSON
// object for it (the same serializer and field names as its /api routes).
#pragma once

#include <string>

#include "query/kind_detect.h"

namespace chaxun::query {

struct Answer {
  QueryKind kind = QueryKind::kUnknown;
  bool ok = false;      // answered: a place, location or valid number was found
  std::string summary;  // UTF-8, one line: "江苏 常州 中国移动", "中国 江苏 南京 电信"; "" when not ok
  std::string error;    // UTF-8, one line: why there is no answer; "" when ok
  std::string json;     // the API's JSON object, compact, one line, no line end; "" when the kind has none
};

}  // namespace chaxun::query
