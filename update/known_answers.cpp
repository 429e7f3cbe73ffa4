/*
 * Checks a data directory by loading each lookup kind with the service's loaders, then asking each
 * known question through the first kind that serves its GET route. lost_answers compares the
 * per-question results in SetCheck, so a new set can be judged against the one in use.
 */
#include "update/known_answers.h"

#include <memory>

#include "service/common/kind.h"
#include "service/idcard/idcard_kind.h"
#include "service/ip/ip_kind.h"
#include "service/phone/phone_kind.h"
#include "service/postal/postal_kind.h"

namespace chaxun::data {

const std::vector<KnownQuestion>& known_questions() {
  // Built once, on the first call; the order fixes each question's index in SetCheck::answered.
  static const std::vector<KnownQuestion> questions = {
      {"/api/ip", "ip=114.114.114.114", "江苏"},
      {"/api/mobile", "number=1391234", "江苏"},
      {"/api/area-code", "code=0519", "常州"},
      {"/api/idcard", "id=110101199003071233", "北京"},
      {"/api/postal", "q=405200", "重庆"},
  };
  return questions;
}

SetCheck check_data_set(const std::string& data_dir) {
  using namespace chaxun::sites;
  SetCheck check;
  std::vector<std::unique_ptr<Kind>> kinds;
  for (const KindLoader load : {KindLoader{load_phone_kind}, KindLoader{load_ip_kind}, KindLoader{load_id_card_kind},
                                KindLoader{load_postal_kind}}) {
    std::string error;
    std::unique_ptr<Kind> kind;
    // A loader's exception becomes the error text, so the check reports the failure instead of
    // throwing.
    try {
      kind = load(data_dir, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!kind) {
      check.error = error.empty() ? "a lookup kind failed to load from " + data_dir : error;
      // On a failed load, answered still gets one false entry per question, and loaded stays
      // false.
      check.answered.assign(known_questions().size(), false);
      return check;
    }
    for (std::string& line : kind->report()) check.report.push_back(std::move(line));
    kinds.push_back(std::move(kind));
  }
  check.loaded = true;
  for (const KnownQuestion& question : known_questions()) {
    bool ok = false;
    for (const auto& kind : kinds) {
      bool serves = false;
      for (const Route& route : kind->routes()) serves = serves || (route.method == "GET" && route.path == question.route);
      // Only the first kind that serves the route answers; a question no kind serves stays false.
      if (!serves) continue;
      const Response response = kind->answer({"GET", question.route, question.query, "", "127.0.0.1"});
      ok = response.status == 200 && response.body.find(question.expected) != std::string::npos;
      break;
    }
    check.answered.push_back(ok);
  }
  return check;
}

std::vector<std::string> lost_answers(const SetCheck& before, const SetCheck& after) {
  std::vector<std::string> lost;
  const auto& questions = known_questions();
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const bool had = i < before.answered.size() && before.answered[i];
    const bool has = after.loaded && i < after.answered.size() && after.answered[i];
    // For example, if before answered [yes, no] and after loaded with [no, yes], only the first is
    // lost; if after did not load, both are lost.
    if ((had || !after.loaded) && !has) lost.push_back(std::string(questions[i].route) + "?" + questions[i].query);
  }
  return lost;
}

}  // namespace chaxun::data
