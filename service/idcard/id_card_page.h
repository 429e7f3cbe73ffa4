// The ID card kind's page (code page 936), which the program cuts its four
// lines from.
#pragma once

#include <string>

#include "service/idcard/id_card_answer.h"

namespace chaxun::sites {

// The GBK page: a result table whose block lies between the block markers of
// the wire contract, holding the four labelled fields, one per cell.
std::string id_card_page_body(const IdCardAnswer& answer);

}  // namespace chaxun::sites
