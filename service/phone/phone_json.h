// The phone kind's answers as JSON: one compact UTF-8 object per answer,
// appended to a string (no line end), members in name order. The /api routes
// and chaxun-query write these same bytes.
#pragma once

#include <string>
#include <string_view>

#include "service/phone/phone_answers.h"

namespace chaxun::sites::phone {

// Why a mobile answer has no place, for the "error" member: the problem of an
// invalid query, or that no data is installed; "" for kFound and kNotInData.
std::string_view mobile_error(const MobileAnswer& answer);

// Why an area-code answer has no places, for the "error" member ("" when it
// has them, and for a mobile query: see mobile_error of answer.mobile).
std::string_view area_code_error(const AreaCodeAnswer& answer);

// /api/mobile: query, number, prefix, province, city, place, card_type,
// number_kind ("basic", "virtual", "iot", "satellite", "unknown"),
// number_kind_name (its Chinese name), area_code, postal_code, found, source,
// data_date, and "error" when no data is installed; an invalid query gives
// only query and error.
void write_mobile_json(const MobileAnswer& answer, std::string& out);

// /api/area-code: query, area_code, places [{province, city, postal_code}],
// geocode, source, data_date; a mobile number or prefix gives {query, mobile:
// {...as write_mobile_json}} (an invalid one as write_mobile_json); a failure
// gives query and error (and area_code for a code no data knows or that does
// not exist).
void write_area_code_json(const AreaCodeAnswer& answer, std::string& out);

}  // namespace chaxun::sites::phone
