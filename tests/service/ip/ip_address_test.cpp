/*
 * Checks how typed IP text is read and how a parsed address is placed in a range. parse_ip_query
 * sorts text into an empty, invalid, address or domain query, and classify_ip sorts an address
 * into a special-purpose range. Each test walks a table under SCOPED_TRACE, so a failure names the
 * rule it broke while the loop goes on to the other rows. Addresses are compared through
 * format_ip_address, so parsing and canonical formatting are checked together.
 */
#include "service/ip/ip_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chaxun::sites {
namespace {

using Type = IpQuery::Type;

// What parse_ip_query makes of the texts callers send; `expected` is the
// canonical address or the domain.
TEST(IpQuery, TakesApartWhatCallersSend) {
  // One row per input; `expected` is compared only for kAddress and kDomain, so it stays empty in
  // the kEmpty and kInvalid rows.
  struct Case {
    const char* rule;
    std::string text;
    Type type;
    std::string expected;
  };
  // The invalid rows hold text that must not fall back to being read as a host name: an octet
  // above 255, a leading zero, a three-part dotted number and GBK bytes are refused outright, as
  // are over-long labels and a 10 KB input.
  const std::vector<Case> cases = {
      {"plain IPv4", "114.114.114.114", Type::kAddress, "114.114.114.114"},
      {"blanks, tabs and full-width spaces trimmed", " \t\xA1\xA1" "8.8.8.8 \xA1\xA1\r\n", Type::kAddress, "8.8.8.8"},
      {"port after IPv4 dropped", "1.2.4.8:8080", Type::kAddress, "1.2.4.8"},
      {"IPv6 written in full becomes canonical", "240E:0000:0000:0000:0000:0000:0000:0001", Type::kAddress, "240e::1"},
      {"bracketed IPv6 with port", "[240e::1]:443", Type::kAddress, "240e::1"},
      {"IPv6 zone dropped", "fe80::1%eth0", Type::kAddress, "fe80::1"},
      {"IPv4-mapped IPv6", "::ffff:114.114.114.114", Type::kAddress, "::ffff:114.114.114.114"},
      {"scheme, user, port and path dropped", "https://user@Example.COM:8443/a/b?c#d", Type::kDomain, "example.com"},
      {"a URL in the query part is not the host", "www.a.com/r?u=http://b.com", Type::kDomain, "www.a.com"},
      {"final dot dropped", "example.com.", Type::kDomain, "example.com"},
      {"empty", "", Type::kEmpty, ""},
      {"only blanks", "  \xA1\xA1 ", Type::kEmpty, ""},
      {"octet above 255 is no address, nor a name", "256.1.1.1", Type::kInvalid, ""},
      {"leading zero is ambiguous (octal or decimal)", "010.1.1.1", Type::kInvalid, ""},
      {"short IPv4 forms are not names", "1.2.3", Type::kInvalid, ""},
      {"two colons without brackets is no host:port", "1.2.3.4:80:90", Type::kInvalid, ""},
      {"label starting with a hyphen", "-a.com", Type::kInvalid, ""},
      {"empty label", "a..com", Type::kInvalid, ""},
      {"label of 64 bytes", std::string(64, 'a') + ".com", Type::kInvalid, ""},
      {"GBK text is no name", "\xD6\xD0\xB9\xFA.cn", Type::kInvalid, ""},
      {"zero byte inside", std::string("1.2.3.4\0x", 9), Type::kInvalid, ""},
      {"unclosed bracket", "[240e::1", Type::kInvalid, ""},
      {"10 KB", std::string(10240, 'a'), Type::kInvalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const IpQuery query = parse_ip_query(c.text);
    EXPECT_EQ(query.type, c.type);
    // Only the field that matches the type is checked. An address is compared after formatting, so
    // IPv6 written in full must come back compressed and in lower case, and an IPv4-mapped address
    // keeps its dotted tail.
    if (c.type == Type::kAddress) {
      EXPECT_EQ(format_ip_address(query.address), c.expected);
    }
    if (c.type == Type::kDomain) {
      EXPECT_EQ(query.domain, c.expected);
    }
  }
}

// Each special-purpose range, at its edges where a wrong mask would show.
TEST(IpRange, NamesTheSpecialPurposeRanges) {
  struct Case {
    const char* address;
    IpRange range;
  };
  const std::vector<Case> cases = {
      {"0.255.255.255", IpRange::kThisNetwork},   {"1.0.0.0", IpRange::kPublic},
      {"10.0.0.1", IpRange::kPrivate},            {"172.15.255.255", IpRange::kPublic},
      {"172.16.0.0", IpRange::kPrivate},          {"172.31.255.255", IpRange::kPrivate},
      {"172.32.0.0", IpRange::kPublic},           {"192.168.1.1", IpRange::kPrivate},
      {"100.64.0.0", IpRange::kSharedNat},        {"100.128.0.0", IpRange::kPublic},
      {"127.255.0.1", IpRange::kLoopback},        {"169.254.1.1", IpRange::kLinkLocal},
      {"192.0.2.7", IpRange::kDocumentation},     {"198.51.100.1", IpRange::kDocumentation},
      {"203.0.113.255", IpRange::kDocumentation}, {"198.19.255.255", IpRange::kBenchmarking},
      {"224.0.0.1", IpRange::kMulticast},         {"239.255.255.255", IpRange::kMulticast},
      {"240.0.0.1", IpRange::kReserved},          {"255.255.255.255", IpRange::kBroadcast},
      {"::", IpRange::kUnspecified},              {"::1", IpRange::kLoopback},
      {"::ffff:10.1.2.3", IpRange::kPrivate},     {"::ffff:8.8.8.8", IpRange::kPublic},
      {"fe80::1", IpRange::kLinkLocal},           {"febf::1", IpRange::kLinkLocal},
      {"fec0::1", IpRange::kSiteLocal},           {"fd00::1", IpRange::kUniqueLocal},
      {"ff02::1", IpRange::kMulticast},           {"2001:db8::1", IpRange::kDocumentation},
      {"2001::1", IpRange::kTeredo},              {"2001:1ff::1", IpRange::kProtocol},
      {"2001:200::1", IpRange::kPublic},          {"2002:7272:7272::1", IpRange::kSixToFour},
      {"64:ff9b::808:808", IpRange::kNat64},      {"240e::1", IpRange::kPublic},
      {"4000::1", IpRange::kReserved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto address = parse_ip_address(c.address);
    // ASSERT ends this row if the fixed text stops parsing, because classify_ip needs a real
    // address.
    ASSERT_TRUE(address);
    EXPECT_EQ(classify_ip(*address), c.range);
    // A range's GBK name is empty exactly for kPublic, so every special range must carry a name
    // and public addresses never show one.
    EXPECT_EQ(ip_range_name_gbk(c.range).empty(), c.range == IpRange::kPublic);
  }
}

}  // namespace
}  // namespace chaxun::sites
