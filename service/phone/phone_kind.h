// The phone kind of chaxun-sites: mobile number and area code look-ups from
// phone2region.zdb and libphonenumber's zh/86 geocoding and carrier files.
//
// Routes (GET): /search.asp?action=mobile&mobile=N (HTML page with the five
// mobile cells), /iii.asp?title=T (plain text answer for an area code, or for
// a mobile number or prefix: "139-1234-5678", "1391234-"), /api/mobile?number=N
// and /api/area-code?code=C (UTF-8 JSON). Every route reads numbers as people
// type them (service/common/typed_number.h); operators and number kinds come
// from the numbering plan (number_plan.h).
#pragma once

#include <memory>
#include <string>

#include "service/common/kind.h"

namespace chaxun::sites {

// Loads the phone data files from `data_dir` (phone2region.zdb,
// geocodes-zh-86.bson, carrier-zh-86.bson). Missing files are no error: the
// kind answers from the others, or says that the data is not installed. A
// file that exists but is empty, truncated or corrupt gives nullptr with
// `error` naming the file and what is wrong.
std::unique_ptr<Kind> load_phone_kind(const std::string& data_dir, std::string& error);

}  // namespace chaxun::sites
