/*
 * Serializes mobile and area-code answers to JSON through JsonWriter, appending to the caller's
 * string. mobile_object writes one mobile answer and is shared by write_mobile_json and by
 * write_area_code_json when the query was a mobile number. The two error functions supply the text
 * of each "error" member. Members are written in alphabetical order by hand, so a new member must
 * go in its place among the field calls.
 */
#include "service/phone/phone_json.h"

#include "service/common/json_writer.h"

namespace chaxun::sites::phone {
namespace {

// `with_error`: the "error" member for missing data (the area-code answer
// nests the object without it).
void mobile_object(JsonWriter& json, const MobileAnswer& answer, bool with_error) {
  json.begin_object();
  const std::string_view error = mobile_error(answer);
  // An invalid query has no number data, so the object holds only error and query, still in name
  // order, and ends early.
  if (answer.outcome == MobileAnswer::Outcome::kInvalid) {
    json.field("error", error).field("query", answer.query).end_object();
    return;
  }
  json.field("area_code", answer.area_code).field("card_type", answer.card_type).field("city", answer.city);
  json.field("data_date", answer.data_date);
  // For a valid query only kNoData gives a non-empty error. Inside the area-code answer's mobile
  // member with_error is false, so there it is left out.
  if (with_error && !error.empty()) json.field("error", error);
  json.field("found", answer.outcome == MobileAnswer::Outcome::kFound);
  json.field("number", answer.number).field("number_kind", kind_code(answer.number_kind));
  json.field("number_kind_name", kind_name(answer.number_kind)).field("place", answer.place);
  json.field("postal_code", answer.postal_code).field("prefix", answer.prefix).field("province", answer.province);
  json.field("query", answer.query).field("source", answer.source);
  json.end_object();
}

}  // namespace

// An empty view means no error, for kFound and kNotInData. For kInvalid the view borrows
// answer.problem, so it must not outlive the answer.
std::string_view mobile_error(const MobileAnswer& answer) {
  switch (answer.outcome) {
    case MobileAnswer::Outcome::kInvalid: return answer.problem;
    case MobileAnswer::Outcome::kNoData: return "phone data is not installed";
    case MobileAnswer::Outcome::kFound:
    case MobileAnswer::Outcome::kNotInData: break;
  }
  return {};
}

std::string_view area_code_error(const AreaCodeAnswer& answer) {
  using Outcome = AreaCodeAnswer::Outcome;
  switch (answer.outcome) {
    case Outcome::kUsage: return "give an area code such as 0519 or 0519-88888888";
    case Outcome::kInvalid: return answer.problem;
    case Outcome::kNoData: return "area code data is not installed";
    case Outcome::kUnknown: return "unknown area code";
    case Outcome::kNotAreaCode: return "not a Chinese area code";
    case Outcome::kMobile:
    case Outcome::kFound: break;
  }
  return {};
}

void write_mobile_json(const MobileAnswer& answer, std::string& out) {
  JsonWriter json(out);
  mobile_object(json, answer, true);
}

void write_area_code_json(const AreaCodeAnswer& answer, std::string& out) {
  using Outcome = AreaCodeAnswer::Outcome;
  JsonWriter json(out);
  switch (answer.outcome) {
    case Outcome::kUsage:
    case Outcome::kInvalid:
    case Outcome::kNoData:
      json.begin_object().field("error", area_code_error(answer)).field("query", answer.query).end_object();
      return;
    case Outcome::kUnknown:
    case Outcome::kNotAreaCode:
      json.begin_object().field("area_code", answer.area_code).field("error", area_code_error(answer));
      json.field("query", answer.query).end_object();
      return;
    case Outcome::kMobile:
      // An invalid mobile query is not nested: it gives the same error-and-query object that
      // write_mobile_json would.
      if (answer.mobile.outcome == MobileAnswer::Outcome::kInvalid) {
        mobile_object(json, answer.mobile, true);
        return;
      }
      // mobile sorts before query, so it is written first. The nested object leaves out error.
      json.begin_object().key("mobile");
      mobile_object(json, answer.mobile, false);
      json.field("query", answer.query).end_object();
      return;
    case Outcome::kFound: break;
  }
  // places may be empty; the array is then written empty and geocode still carries its text.
  json.begin_object().field("area_code", answer.area_code).field("data_date", answer.data_date);
  json.field("geocode", answer.geocode).key("places").begin_array();
  for (const auto& place : answer.places) {
    json.begin_object().field("city", place.city).field("postal_code", place.postal_code);
    json.field("province", place.province).end_object();
  }
  json.end_array().field("query", answer.query).field("source", answer.source).end_object();
}

}  // namespace chaxun::sites::phone
