// What the query button does with the current lookup kind and the input box's
// text, decided without the window: the message to show, or the hint to
// write and the worker routine to start.
#pragma once

#include <string_view>

#include "lookups/globals.h"

namespace chaxun {

// The worker routine a query starts (one of LookupRoutines).
enum class QueryWorker {
  None,  // no worker
  AreaCode,
  Mobile,
  Ip,
  IdCard,
  PostalGet,
  PostalPlace,
};

struct QueryPlan {
  // A message box text (code page 936, shown with the error title); empty for
  // none. With a message nothing is written, no worker starts and the focus
  // stays where it was.
  std::string_view message;
  // Written into the (already emptied) display box before the worker starts;
  // empty for none.
  std::string_view display_hint;
  QueryWorker worker = QueryWorker::None;

  // The plan that shows `message`.
  static QueryPlan show(std::string_view message) { return {message, {}, QueryWorker::None}; }
  // The plan that writes `display_hint` (when not empty) and starts `worker`.
  static QueryPlan start(QueryWorker worker, std::string_view display_hint = {}) {
    return {{}, display_hint, worker};
  }

  bool operator==(const QueryPlan&) const = default;
};

// The plan for a query of kind `kind` with `input`, the input box's text
// (code page 936). Lengths count bytes, so a Chinese character counts 2.
//   - Empty input, any kind: the empty-input message. An input of blanks is
//     not empty.
//   - Phone: AreaCode when the input holds "-", otherwise Mobile; an input
//     shorter than 7 bytes adds the short-phone hint, and the worker starts
//     all the same.
//   - Ip: Ip, whatever the input.
//   - IdCard: IdCard for an input of 15 or 18 bytes, otherwise the bad-input
//     message.
//   - Postal: PostalGet when the first byte is below 0x80 (a code, but also a
//     blank), PostalPlace when it is 0x80 or above (a Chinese character).
//   - None (or a value outside the kinds): no message and no worker.
// The texts are those of app/ui_texts.h, which live as long as the program.
QueryPlan plan_query(LookupKind kind, std::string_view input);

}  // namespace chaxun
