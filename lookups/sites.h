// The five lookup sites the lookups ask, by role.
#pragma once

#include "text/text.h"

namespace chaxun {

// A host may carry a port ("127.0.0.1:8936"). The lookups put it right after
// "http://"; the mobile request then reads "http://127.0.0.1:8936:8080/...",
// and the URL parts take the first port.
struct Sites {
  Text lookup_host;         // mobile, IP and domain, postal search page
  Text lookup_id_host;      // ID card
  Text lookup_postal_host;  // postal search form (POST)
  Text area_code_host;      // area code
  Text address_echo_url;    // a whole URL: the caller's own address

  // The hosts fixed at build time (CMake cache variables LOOKUP_HOST,
  // LOOKUP_ID_HOST, LOOKUP_POSTAL_HOST, AREA_CODE_HOST, ADDRESS_ECHO_URL).
  static Sites built_in();
  // Every host "host" (which may carry a port), the echo URL at its usual path
  // on the same host. For tests and for pointing the program at one service.
  static Sites all_at(const Text& host);
};

}  // namespace chaxun
