// Which message or worker a query gets, by lookup kind and input: a plain
// table, no window.
#include "app/query_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/ui_texts.h"

namespace chaxun {

void PrintTo(const QueryPlan& plan, std::ostream* out) {
  *out << "{message \"" << plan.message << "\", hint \"" << plan.display_hint << "\", worker "
       << static_cast<int>(plan.worker) << "}";
}

namespace {

TEST(PlanQuery, KindAndInputChooseTheMessageOrTheWorker) {
  struct Case {
    const char* rule;
    LookupKind kind;
    std::string input;
    QueryPlan plan;
  };
  const QueryPlan empty_input = QueryPlan::show(ui::kEmptyInputMessage);
  const QueryPlan bad_input = QueryPlan::show(ui::kBadInputMessage);
  const std::string short_hint = ui::kShortPhoneHint;
  const std::vector<Case> cases = {
      // An empty input stops every kind with the same message.
      {"empty, phone", LookupKind::Phone, "", empty_input},
      {"empty, IP", LookupKind::Ip, "", empty_input},
      {"empty, ID card", LookupKind::IdCard, "", empty_input},
      {"empty, postal", LookupKind::Postal, "", empty_input},
      // Phone: "-" picks the area-code lookup, anywhere in the input.
      {"phone, area code", LookupKind::Phone, "023-1234567", QueryPlan::start(QueryWorker::AreaCode)},
      {"phone, leading -", LookupKind::Phone, "-1234567", QueryPlan::start(QueryWorker::AreaCode)},
      {"phone, 7 digits", LookupKind::Phone, "1390000", QueryPlan::start(QueryWorker::Mobile)},
      // Fewer than 7 bytes: the hint, and the worker all the same.
      {"phone, 6 digits", LookupKind::Phone, "139000", QueryPlan::start(QueryWorker::Mobile, short_hint)},
      {"phone, short area code", LookupKind::Phone, "0-1",
       QueryPlan::start(QueryWorker::AreaCode, short_hint)},
      // Lengths count bytes: 4 Chinese characters are 8 bytes, no hint; 3 are 6.
      {"phone, 4 Chinese characters", LookupKind::Phone, "\xD6\xD0\xB9\xFA\xD6\xD0\xB9\xFA",  // 中国中国
       QueryPlan::start(QueryWorker::Mobile)},
      {"phone, 3 Chinese characters", LookupKind::Phone, "\xD6\xD0\xB9\xFA\xD6\xD0",  // 中国中
       QueryPlan::start(QueryWorker::Mobile, short_hint)},
      // IP: anything not empty, blanks included.
      {"IP, domain", LookupKind::Ip, "example.com", QueryPlan::start(QueryWorker::Ip)},
      {"IP, blanks", LookupKind::Ip, "   ", QueryPlan::start(QueryWorker::Ip)},
      // ID card: exactly 15 or 18 bytes.
      {"ID, 15 digits", LookupKind::IdCard, "110101800101001", QueryPlan::start(QueryWorker::IdCard)},
      {"ID, 17 digits and X", LookupKind::IdCard, "11010119800101001X", QueryPlan::start(QueryWorker::IdCard)},
      {"ID, 14 bytes", LookupKind::IdCard, "11010180010100", bad_input},
      {"ID, 16 bytes", LookupKind::IdCard, "1101011980010100", bad_input},
      {"ID, 17 bytes", LookupKind::IdCard, "11010119800101001", bad_input},
      {"ID, 19 bytes", LookupKind::IdCard, "11010119800101001X1", bad_input},
      // 15 characters but 16 bytes: one of them is Chinese.
      {"ID, 15 characters, 16 bytes", LookupKind::IdCard, "11010119800101\xD6\xD0", bad_input},  // ...中
      // 14 characters but 15 bytes.
      {"ID, 14 characters, 15 bytes", LookupKind::IdCard, "1101011980010\xD6\xD0",  // ...中
       QueryPlan::start(QueryWorker::IdCard)},
      // Postal: an ASCII first byte asks by code, one of 0x80 or above by place.
      {"postal, code", LookupKind::Postal, "405200", QueryPlan::start(QueryWorker::PostalGet)},
      {"postal, place", LookupKind::Postal, ui::kPostalSample, QueryPlan::start(QueryWorker::PostalPlace)},
      {"postal, blank first", LookupKind::Postal, " \xD6\xD0", QueryPlan::start(QueryWorker::PostalGet)},  //  中
      {"postal, byte 0x80 first", LookupKind::Postal, "\x80" "1", QueryPlan::start(QueryWorker::PostalPlace)},
      // No kind chosen yet: nothing starts, and no message either.
      {"no kind", LookupKind::None, "1390000", QueryPlan()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(plan_query(c.kind, c.input), c.plan);
  }
}

}  // namespace
}  // namespace chaxun
