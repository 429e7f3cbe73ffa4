/*
 * Decides the query button's action from the lookup kind and the input text: a message to show, or
 * a worker to start with an optional hint.
 */
#include "app/query_plan.h"

#include "app/ui_texts.h"
#include "text/text.h"

namespace chaxun {

QueryPlan plan_query(LookupKind kind, std::string_view input) {
  if (input.empty()) return QueryPlan::show(ui::kEmptyInputMessage);
  switch (kind) {
    case LookupKind::Phone:
      // Example: "12345" has no "-" and is 5 bytes, so Mobile starts and the short-phone hint is
      // written.
      return QueryPlan::start(find_text(input, "-") != kNotFound ? QueryWorker::AreaCode : QueryWorker::Mobile,
                              text_length(input) < 7 ? ui::kShortPhoneHint : "");
    case LookupKind::Ip:
      return QueryPlan::start(QueryWorker::Ip);
    case LookupKind::IdCard: {
      const int length = text_length(input);
      if (length != 15 && length != 18) return QueryPlan::show(ui::kBadInputMessage);
      return QueryPlan::start(QueryWorker::IdCard);
    }
    case LookupKind::Postal:
      return QueryPlan::start(char_code(input, 1) > 0 ? QueryWorker::PostalGet : QueryWorker::PostalPlace);
    case LookupKind::None:
      break;
  }
  // This empty plan is returned for None and for any value outside the kinds.
  return {};
}

}  // namespace chaxun
