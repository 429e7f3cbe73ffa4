// The postal kind's pages (code page 936): the search page (one line after
// the first "◎") and the list page (one row per place between "◎" and "下一页").
#pragma once

#include <string>

#include "service/postal/postal_answer.h"

namespace chaxun::sites {

// The GBK body of the search page: its one result line follows the first "◎".
std::string postal_search_body(const PostalAnswer& answer);
// The GBK body of the list page: one row per place, or one row saying why
// there is none.
std::string postal_list_body(const PostalAnswer& answer);
}  // namespace chaxun::sites
