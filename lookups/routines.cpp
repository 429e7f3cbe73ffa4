/*
 * Runs each lookup end to end: reads the input box, builds the request for the given sites, takes
 * the page from the page source with the view, turns it into box writes and applies them to the
 * view. The overloads that take only a view use the build-time sites and the network. Postal place
 * lookups choose between the search page and the search form.
 */
#include "lookups/box_write.h"
#include "lookups/globals.h"
#include "lookups/lookups.h"
#include "lookups/pages/id_card.h"
#include "lookups/pages/ip.h"
#include "lookups/pages/phone.h"
#include "lookups/pages/postal.h"

namespace chaxun {

void lookup_area_code(LookupView& view, const Sites& sites, PageSource& pages) {
  apply(area_code_writes(pages.get(area_code_url(sites, view.get_content(Box::Input)), view)), view);
}

void lookup_mobile(LookupView& view, const Sites& sites, PageSource& pages) {
  apply(mobile_writes(pages.get(mobile_url(sites, view.get_content(Box::Input)), view)), view);
}

void lookup_own_address(LookupView& view, const Sites& sites, PageSource& pages) {
  LookupMode.store(LookupKind::Ip);
  apply(own_address_writes(pages.get(own_address_url(sites), view)), view);
}

void lookup_ip(LookupView& view, const Sites& sites, PageSource& pages) {
  // The input is rewritten in the box in two steps: the scheme first, then a cut before its last
  // slash. Each step applies only when its helper returns a value, so the request uses what the
  // box finally holds.
  if (std::optional<Text> cleaned = input_without_scheme(view.get_content(Box::Input))) {
    view.set_content(Box::Input, *cleaned);
  }
  if (std::optional<Text> cut = input_before_last_slash(view.get_content(Box::Input))) {
    view.set_content(Box::Input, *cut);
  }
  // Waiting events are handled after the box rewrites and before the fetch.
  view.process_events();
  apply(ip_writes(pages.get(ip_url(sites, view.get_content(Box::Input)), view)), view);
}

void lookup_id_card(LookupView& view, const Sites& sites, PageSource& pages) {
  apply(id_card_writes(pages.get(id_card_url(sites, view.get_content(Box::Input)), view)), view);
}

void lookup_postal_get(LookupView& view, const Sites& sites, PageSource& pages) {
  apply(postal_search_writes(pages.get(postal_search_url(sites, view.get_content(Box::Input)), view)), view);
}

void lookup_postal_place(LookupView& view, const Sites& sites, PageSource& pages) {
  // A trimmed input with no blank goes to the search page. Two or three words post the form. Any
  // other count of words returns with no request and no write.
  if (is_one_postal_word(view.get_content(Box::Input))) {
    lookup_postal_get(view, sites, pages);
    return;
  }
  const std::optional<PostalForm> form = postal_form(sites, view.get_content(Box::Input));
  if (!form) return;
  const Text answer = bytes_to_text(pages.post(form->url, form->body, view));
  // The answer is stored before the rows are shown from it.
  store_postal_page(answer);
  show_postal_rows(view, answer);
}

void show_postal_rows(LookupView& view, std::string_view answer) { apply(postal_rows_writes(answer), view); }

// The forms the window starts: the sites fixed at build time, over the network.

void lookup_area_code(LookupView& view) { lookup_area_code(view, Sites::built_in(), network_pages()); }
void lookup_mobile(LookupView& view) { lookup_mobile(view, Sites::built_in(), network_pages()); }
void lookup_own_address(LookupView& view) { lookup_own_address(view, Sites::built_in(), network_pages()); }
void lookup_ip(LookupView& view) { lookup_ip(view, Sites::built_in(), network_pages()); }
void lookup_id_card(LookupView& view) { lookup_id_card(view, Sites::built_in(), network_pages()); }
void lookup_postal_get(LookupView& view) { lookup_postal_get(view, Sites::built_in(), network_pages()); }
void lookup_postal_place(LookupView& view) { lookup_postal_place(view, Sites::built_in(), network_pages()); }

}  // namespace chaxun
