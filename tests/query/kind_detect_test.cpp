/*
 * Checks detect_kind against a table of query lines, each given in a different shape, and checks
 * the kind names used on the command line. Cases include prefixes, country codes, full-width
 * digits, URLs, GBK and UTF-8 place names, and near misses that must give kUnknown.
 * parse_kind_name must invert kind_name for every kind a user can ask for.
 */
#include "query/kind_detect.h"

#include <gtest/gtest.h>

namespace chaxun::query {
namespace {

TEST(KindDetectTest, TellsEachKindByItsShape) {
  // Each case pairs a raw input line, surrounding blanks and CR included, with the one kind
  // detect_kind must return for it.
  struct Case {
    const char* line;
    QueryKind kind;
    const char* comment;
  } cases[] = {
      {"13912345678", QueryKind::kMobile, "11 digits starting with 1"},
      {"1391234", QueryKind::kMobile, "a 7-digit prefix"},
      {"+86 139-1234-5678", QueryKind::kMobile, "country code, dashes"},
      {"0086 139 1234 5678", QueryKind::kMobile, "0086 and blanks"},
      {"\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x99" "12345678", QueryKind::kMobile, "full-width digits (UTF-8)"},
      {"  13912345678\r", QueryKind::kMobile, "blanks and CR around it"},
      {"114.114.114.114", QueryKind::kIp, "IPv4"},
      {"2001:db8::1", QueryKind::kIp, "IPv6"},
      {"http://1.2.3.4:8080/x", QueryKind::kIp, "an address in a URL"},
      {"www.example.com", QueryKind::kDomain, "a dotted name"},
      {"https://example.com/a?b", QueryKind::kDomain, "a name in a URL"},
      {"localhost", QueryKind::kUnknown, "an undotted name is no domain"},
      {"110101199003071233", QueryKind::kIdCard, "18 digits"},
      {"11010119900307123x", QueryKind::kIdCard, "17 digits and x"},
      {"110101900307123", QueryKind::kIdCard, "15 digits"},
      {"100000", QueryKind::kPostal, "six digits"},
      {"\xE5\x8C\x97\xE4\xBA\xAC\xE5\xB8\x82", QueryKind::kPostal, "a place name (北京市, UTF-8)"},
      {"\xB1\xB1\xBE\xA9", QueryKind::kPostal, "a place name in GBK (北京)"},
      {"0519", QueryKind::kAreaCode, "0 and three digits"},
      {"010", QueryKind::kAreaCode, "0 and two digits"},
      {"0519-88888888", QueryKind::kAreaCode, "area code before a dash"},
      {"", QueryKind::kEmpty, "nothing"},
      {" \t", QueryKind::kEmpty, "blanks only"},
      {"hello world", QueryKind::kUnknown, "plain ASCII words"},
      {"1.2.3", QueryKind::kUnknown, "three dotted numbers: no address, and its last label is digits"},
      {"256.1.1.1", QueryKind::kUnknown, "a part above 255 (dots do not make six digits a postal code)"},
      {"139.1234.5678", QueryKind::kMobile, "a mobile number grouped by dots"},
      {"1.2.3.4.5", QueryKind::kUnknown, "a version string"},
      {"12345", QueryKind::kUnknown, "five digits fit nothing"},
      {"23912345678", QueryKind::kUnknown, "11 digits not starting with 1"},
      {"+86 110101199003071233", QueryKind::kUnknown, "a country code before an ID number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // Comparing the names rather than the enum values makes a failure print readable kinds.
    EXPECT_EQ(kind_name(detect_kind(c.line)), kind_name(c.kind)) << c.line;
  }
}

TEST(KindDetectTest, KindNamesRoundTripExceptTheUnaskable) {
  // These five are the kinds a query can be asked as, so each name must parse back to its own
  // kind.
  for (const QueryKind kind : {QueryKind::kMobile, QueryKind::kAreaCode, QueryKind::kIp, QueryKind::kIdCard,
                               QueryKind::kPostal}) {
    EXPECT_EQ(parse_kind_name(kind_name(kind)), kind);
  }
  EXPECT_EQ(parse_kind_name("domain"), QueryKind::kIp);  // asked as an IP query
  // unknown and empty are results only, so their names are refused.
  EXPECT_FALSE(parse_kind_name("unknown"));
  EXPECT_FALSE(parse_kind_name("empty"));
  // Names are case-sensitive.
  EXPECT_FALSE(parse_kind_name("Mobile"));
}

}  // namespace
}  // namespace chaxun::query
