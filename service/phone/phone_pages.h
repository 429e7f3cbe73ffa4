// The phone kind's pages (code page 936) and JSON (UTF-8), rendered from the
// answers of phone_answers.h. Pure: answer in, response out.
#pragma once

#include <cstddef>

#include "service/common/kind.h"
#include "service/phone/phone_answers.h"

namespace chaxun::sites::phone {

// The mobile search page. A number (found or not) and a query of 7 bytes or
// more that is no mobile number give exactly five cells written
// class=tdc2>value</TD> (number, place, card type, area code, postal code;
// for a bad query: the query and what is wrong with it); no other text of the
// page matches that pattern, values are HTML-escaped. A query shorter than 7
// bytes (`query_bytes`, as received) gets a page without cells: the window
// has already asked for more digits and shows nothing more. Status 200.
Response mobile_page(const MobileAnswer& answer, std::size_t query_bytes);

// The area-code answer as short plain GBK text, lines joined by CR LF: a
// header line "区号 0519:" and one place per line; "区号 0700: 不是中国的区号"
// for a code that does not exist; a mobile number or prefix as five
// labelled lines like the mobile lookup's; otherwise one line saying what is
// wrong (and the usage line). ASCII colons are meant to be shown as
// full-width ones. Status 200.
Response area_code_text(const AreaCodeAnswer& answer);

// JSON for /api/mobile: query, number, prefix, province, city, place,
// card_type, number_kind ("basic", "virtual", "iot", "satellite", "unknown"),
// number_kind_name (its Chinese name), area_code, postal_code, found, source, data_date. Status 400 with
// "error" for an invalid query, 503 with "error" when no place data is
// installed (the block's card_type is still given).
Response mobile_json(const MobileAnswer& answer);

// JSON for /api/area-code: query, area_code, places [{province, city,
// postal_code}], geocode, source, data_date; a mobile prefix gives
// {query, mobile: {...as mobile_json}}. 400 with "error" for an empty or
// invalid query, 404 for a code that does not exist or that no installed
// file knows, 503 when no data is installed.
Response area_code_json(const AreaCodeAnswer& answer);

}  // namespace chaxun::sites::phone
