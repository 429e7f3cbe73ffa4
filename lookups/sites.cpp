/*
 * Builds the site set from the build-time host values, or puts one host in every role and forms
 * the echo URL on it.
 */
#include "lookups/sites.h"

#include "lookups/hosts.h"
#include "lookups/site_contract.h"

namespace chaxun {

Sites Sites::built_in() {
  return Sites{CHAXUN_LOOKUP_HOST, CHAXUN_LOOKUP_ID_HOST, CHAXUN_LOOKUP_POSTAL_HOST, CHAXUN_AREA_CODE_HOST,
               CHAXUN_ADDRESS_ECHO_URL};
}

Sites Sites::all_at(const Text& host) {
  return Sites{host, host, host, host, "http://" + host + Text(site::kAddressEchoPath)};
}

}  // namespace chaxun
