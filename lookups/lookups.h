// The worker routines, one per kind of query. Each runs on a worker thread of
// its own, reads the input box and writes its results through `view`; every
// view operation is a call into the window, in the order given below.
//
// Each routine comes in two forms: one that asks the sites fixed at build
// time over the network (what the window starts), and one that takes the
// sites and the page source (tests, other hosts). Requests and page
// processing are in lookups/pages/; the routines only wire them together.
#pragma once

#include <string_view>

#include "lookups/lookup_view.h"
#include "lookups/page_source.h"
#include "lookups/sites.h"

namespace chaxun {

// Phone, input containing "-": reads the input box, GETs area_code_url and
// shows the whole answer (area_code_writes).
void lookup_area_code(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_area_code(LookupView& view);

// Phone, otherwise: reads the input box, GETs mobile_url and appends the five
// labelled lines when the page holds exactly five cells (mobile_writes).
void lookup_mobile(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_mobile(LookupView& view);

// IP button: sets LookupMode to LookupKind::Ip, GETs the address-echo URL
// and puts the answer, untrimmed, into the input box.
void lookup_own_address(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_own_address(LookupView& view);

// IP address or domain: reads the input box; when it holds "http://" writes
// it back without; reads it again and, when it holds "/", writes back the part
// before the last "/"; calls view.process_events(); reads it a third time, GETs
// ip_url (trimmed input, not written back) and sets the display box
// (ip_writes).
void lookup_ip(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_ip(LookupView& view);

// ID card: reads the input box, GETs id_card_url and writes id_card_writes.
void lookup_id_card(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_id_card(LookupView& view);

// Postal, input beginning with an ASCII byte: reads the input box, GETs
// postal_search_url and sets the display box to the one result.
void lookup_postal_get(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_postal_get(LookupView& view);

// Postal, input beginning with a two-byte character: reads the input box;
// one word (trimmed, no blank) goes the way of lookup_postal_get. Otherwise
// reads the input box again: two or three words POST the search form
// (postal_form), store the answer (up to its first zero byte) as postal_page
// and list it with show_postal_rows; any other count asks and writes nothing.
void lookup_postal_place(LookupView& view, const Sites& sites, PageSource& pages);
void lookup_postal_place(LookupView& view);

// Appends one line per row of a postal form answer (postal_rows_writes). The
// caller hands over the answer it stored as postal_page, so a listing never
// reads what another lookup is storing.
void show_postal_rows(LookupView& view, std::string_view answer);

}  // namespace chaxun
