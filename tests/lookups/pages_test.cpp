// The lookups' requests and page processing, pure: request texts from inputs,
// and box writes from the fixture pages and from the pages that go wrong.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "lookups/cut_between.h"

#include "lookups/pages/id_card.h"
#include "lookups/pages/ip.h"
#include "lookups/pages/phone.h"
#include "lookups/pages/postal.h"
#include "lookups/site_contract.h"
#include "net/url.h"
#include "tests/fixtures/fixture_site.h"
#include "tests/lookups/gbk_samples.h"
#include "tests/lookups/mobile_reference.h"
#include "tests/lookups/recording_view.h"

namespace chaxun {
namespace {

using namespace gbk;
using fixture::page;

struct PageCase {
  const char* rule;
  Text page;
  BoxWrites expected;
};

BoxWrites set_display(Text text) { return {BoxWrite::set(Box::Display, std::move(text))}; }

void expect_writes(const std::vector<PageCase>& cases, BoxWrites (*process)(std::string_view)) {
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(one_call_each(process(c.page)), c.expected);
  }
}

// ------------------------------------------------------------------ requests

TEST(LookupRequests, UrlsFromInputs) {
  const Sites sites{"lookup.test", "id.test", "postal.test", "area.test", "http://echo.test/tools/getmyip.php"};
  struct Case {
    const char* rule;
    Text url;
    Text expected;
  };
  const std::vector<Case> cases = {
      // Area code: trimmed at both ends (full-width blanks too), not encoded.
      {"area code trimmed", area_code_url(sites, "  023-12345678" + kFullWidthSpace),
       "http://area.test/iii.asp?title=023-12345678"},
      // Mobile: port 8080 of the lookup host, input untrimmed.
      {"mobile untrimmed", mobile_url(sites, " 1390000 "),
       "http://lookup.test:8080/search.asp?action=mobile&mobile= 1390000 "},
      // IP: trimmed, fixed tail, "/" and ":" left as they are.
      {"ip trimmed with tail", ip_url(sites, "  www.example.com/a "),
       "http://lookup.test/ips.asp?ip=www.example.com/a&action=2"},
      // ID card: untrimmed, unencoded, the form button as the tail.
      {"id card untrimmed", id_card_url(sites, " 50022819900101123x"),
       "http://id.test/idsearch/index.asp?action=idcard&userid= 50022819900101123x&B1=%B2%E9+%D1%AF"},
      // Postal search: every byte percent-encoded, ASCII and blanks included.
      {"postal search encodes every byte", postal_search_url(sites, "405200 " + kLiangping),
       "http://lookup.test/post/search.asp?area=%34%30%35%32%30%30%20%C1%BA%C6%BD&action=area2zip"},
      {"own address is the configured URL", own_address_url(sites), "http://echo.test/tools/getmyip.php"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.url, c.expected);
  }
}

TEST(LookupRequests, HostWithPortKeepsItsPortForTheMobileSite) {
  // The mobile request adds ":8080" after a host that carries its own port;
  // the URL parts take the host's port.
  const Text url = mobile_url(Sites::all_at("127.0.0.1:8936"), "1390000");
  EXPECT_EQ(url, "http://127.0.0.1:8936:8080/search.asp?action=mobile&mobile=1390000");
  EXPECT_EQ(url_host(url), "127.0.0.1");
  EXPECT_EQ(url_port(url), 8936);
  EXPECT_EQ(url_path(url), "/search.asp?action=mobile&mobile=1390000");
}

TEST(LookupRequests, IpInputCleaning) {
  struct Case {
    const char* rule;
    Text input;
    std::optional<Text> without_scheme;  // input_without_scheme(input)
    std::optional<Text> before_slash;    // input_before_last_slash(input)
  };
  const std::vector<Case> cases = {
      // Every "http://" goes; the last "/" cuts (each applied to the input).
      {"scheme and path", "http://www.example.com/a/b.html", "www.example.com/a/b.html", "http://www.example.com/a"},
      {"scheme twice", "http://http://h", "h", "http://http:/"},
      // The scheme match is case-sensitive.
      {"upper-case scheme stays", "HTTP://h", std::nullopt, "HTTP:/"},
      // Nothing to clean: the box is not written.
      {"plain host", "www.example.com", std::nullopt, std::nullopt},
      {"trailing slash", "h/", std::nullopt, "h"},
      {"only a leading slash", "/x", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(input_without_scheme(c.input), c.without_scheme);
    EXPECT_EQ(input_before_last_slash(c.input), c.before_slash);
  }
}

TEST(LookupRequests, PostalWordsAndForms) {
  const Sites sites = Sites::all_at("postal.test");
  const Text e_city = "%D6%D8%C7%EC%CA%D0";       // 重庆市
  const Text e_county = "%C1%BA%C6%BD%CF%D8";     // 梁平县
  const Text e_town = "%C1%BA%C9%BD%D5%F2";       // 梁山镇
  const Text two_words = "region=" + e_city + "&county=" + e_county;
  auto three_words = [&](const Text& county, const Text& address) {
    return "region=" + e_city + "&city=%CF%BD%CF%D8&county=" + county + "&address=" + address;
  };
  struct Case {
    const char* rule;
    Text input;
    bool one_word;
    std::optional<Text> body;
  };
  const std::vector<Case> cases = {
      // The window's sample: two words.
      {"two words", kChongqingCity + " " + kLiangpingCounty, false, two_words},
      {"three words", kChongqingCity + " " + kLiangpingCounty + " " + kLiangshan, false,
       three_words(e_county, e_town)},
      // Two blanks make an empty middle word.
      {"two blanks between words", kChongqingCity + "  " + kLiangpingCounty, false, three_words("", e_county)},
      // One blank at the end adds no word, two add an empty one.
      {"one blank at the end", kChongqingCity + " " + kLiangpingCounty + " ", false, two_words},
      {"two blanks at the end", kChongqingCity + " " + kLiangpingCounty + "  ", false, three_words(e_county, "")},
      // Four words: nothing is asked.
      {"four words", kChongqingCity + " " + kLiangpingCounty + " " + kLiangshan + " 1", false, std::nullopt},
      // One word, also with blanks at its ends or a full-width blank inside.
      {"one word with a blank at the end", kLiangpingCounty + " ", true, std::nullopt},
      {"full-width blank is no separator", kChongqingCity + kFullWidthSpace + kLiangpingCounty, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(is_one_postal_word(c.input), c.one_word);
    if (c.one_word) continue;
    const std::optional<PostalForm> form = postal_form(sites, c.input);
    ASSERT_EQ(form.has_value(), c.body.has_value());
    if (!form) continue;
    EXPECT_EQ(form->url, "http://postal.test/post/Search.aspx");
    EXPECT_EQ(form->body, *c.body);
  }
}

// ------------------------------------------------------------------- pages

TEST(LookupPages, AreaCodeShowsTheWholeAnswer) {
  // Every ASCII colon becomes "：", in text, times and markup alike; the caret
  // goes to the start.
  const std::vector<PageCase> cases = {
      {"colons replaced", page("area_code.html"),
       {BoxWrite::set(Box::Display, kAreaCodeShown), BoxWrite::selection_start(Box::Display, 0)}},
      {"empty body clears the box", "", {BoxWrite::set(Box::Display, ""), BoxWrite::selection_start(Box::Display, 0)}},
  };
  expect_writes(cases, area_code_writes);
}

TEST(LookupPages, MobileFiveCells) {
  auto lines = [](const Text& place, const Text& postal) {
    return BoxWrites{BoxWrite::append(
        Box::Display, {Text(kMobileNumberLabel), "1390000", "\r\n", Text(kMobilePlaceLabel), place, "\r\n",
                       Text(kMobileCardLabel), kGlobal, "\r\n", Text(kMobileAreaLabel), "023", "\r\n",
                       Text(kMobilePostalLabel), postal})};
  };
  BoxWrites main_path = lines(kChongqing + " " + kLiangping, "405200");
  main_path[0].texts[1] = "1390000 ";  // the number cell ends in &nbsp;
  const std::vector<PageCase> cases = {
      // &nbsp; as blanks; the postal cell cut to 6 bytes.
      {"five cells", page("mobile.html"), main_path},
      // A shorter fifth value is shown whole.
      {"short postal code", page("mobile_short_postal.html"), lines(kChongqing, "4052")},
      // Exactly five cells or nothing.
      {"six cells", page("mobile_six_cells.html"), {}},
      // The cell end is matched in upper case only.
      {"lower-case cell ends", page("mobile_lower_case_cells.html"), {}},
      {"empty body", "", {}},
  };
  expect_writes(cases, mobile_writes);
}

TEST(LookupPages, MobileCellsAsThePatternFindsThem) {
  // The cells are found as "class=tdc2>(.*?)</TD>" finds them in the page
  // with "&nbsp;" as blanks; the pattern is the reference here.
  auto by_pattern = [](std::string_view page) -> BoxWrites {
    const std::vector<Text> v = ref::mobile_cells(page);
    if (v.size() != 5) return {};
    return {BoxWrite::append(Box::Display, {Text(kMobileNumberLabel), v[0], "\r\n", Text(kMobilePlaceLabel), v[1],
                                            "\r\n", Text(kMobileCardLabel), v[2], "\r\n", Text(kMobileAreaLabel),
                                            v[3], "\r\n", Text(kMobilePostalLabel), text_left(v[4], 6)})};
  };
  auto cells = [](const Text& cell, int n) {
    Text page;
    for (int i = 0; i < n; ++i) page += cell;
    return page;
  };
  struct Case {
    const char* rule;
    Text page;
  };
  const std::vector<Case> cases = {
      {"&nbsp; around the literals", cells("&nbsp;class=tdc2>&nbsp;a&nbsp;</TD>&nbsp;", 5)},
      {"&nbsp; inside the literals opens nothing", "class=tdc2&nbsp;>x</TD&nbsp;>" + cells("class=tdc2>y</TD>", 5)},
      {"opening inside a value", "class=tdc2>class=tdc2>x</TD>" + cells("class=tdc2>y</TD>", 4)},
      {"closing spanning lines", cells("class=tdc2>a\r\nb</TD>", 5)},
      // The pattern matches at any byte: after a lead byte too.
      {"opening after a lead byte", "\xB0" + cells("class=tdc2>y</TD>", 5)},
      // "&nbsp;" whose "&" is the second byte of a character stays.
      {"&nbsp; inside a two-byte character", cells("class=tdc2>\xB0&nbsp;</TD>", 5)},
      {"sixth opening without closing", cells("class=tdc2>y</TD>", 5) + "class=tdc2>z"},
      {"long postal cell", cells("class=tdc2>y</TD>", 4) + "class=tdc2>405200&nbsp;\xD3\xCA</TD>"},
      {"fixture", page("mobile.html")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const BoxWrites expected = by_pattern(c.page);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(mobile_writes(c.page), expected);
  }
}

TEST(LookupPages, MobileLabelsAreTenBytes) {
  for (std::string_view label :
       {kMobileNumberLabel, kMobilePlaceLabel, kMobileCardLabel, kMobileAreaLabel, kMobilePostalLabel}) {
    EXPECT_EQ(label.size(), 10u);
    EXPECT_EQ(label.substr(8), kFullWidthColon);
  }
}

TEST(LookupPages, Ip) {
  const std::vector<PageCase> cases = {
      // Trimmed answer line, CR LF, untrimmed location.
      {"answer and location", page("ip.html"), set_display("222.177.0.1\r\n" + kIpLocation)},
      // An answer line of blanks: the location alone, no leading line break.
      {"blank answer line", page("ip_blank_answer.html"), set_display(kIpLocation)},
      // No ">>": no answer line, even with a "</font>".
      {"no answer marker", "<font>x</font><li>" + kLocationLabel + " a </li>", set_display(" a ")},
      // The location marker missing: the cut starts at byte 11 of the page.
      {"location marker missing", "0123456789ABCD</li>", set_display("ABCD")},
      // No marker at all: an empty box.
      {"no markers", page("ip_no_markers.html"), set_display("")},
      {"empty body", "", set_display("")},
  };
  expect_writes(cases, ip_writes);
}

TEST(LookupPages, OwnAddressGoesIntoTheInputBoxUntrimmed) {
  EXPECT_EQ(own_address_writes(" 1.2.3.4\r\n"), (BoxWrites{BoxWrite::set(Box::Input, " 1.2.3.4\r\n")}));
}

TEST(LookupPages, IdCard) {
  auto lines = [](const Text& sex, const Text& birth, const Text& issue, const Text& present) {
    return BoxWrite::append(Box::Display, {sex, "\r\n", birth, "\r\n", issue, "\r\n", present});
  };
  const Text sex_male = Text(kIdSexLine) + kMale;
  const Text birth = Text(kIdBirthLine) + kBirthDate;
  const Text issue = Text(kIdIssueLine) + kChongqingCity + kLiangpingCounty;
  const Text present = kPresentLabel + kChongqingCity + kLiangpingDistrict;
  const BoxWrite message = BoxWrite::set(Box::Display, Text(kIdBadInputMessage));
  const BoxWrite empty_lines = lines("", "", "", "");
  const Text full_width_paren_open = "\xA3\xA8", full_width_paren_close = "\xA3\xA9";  // （ ）
  const std::vector<PageCase> cases = {
      // Separators and &nbsp; deleted, labels padded.
      {"four lines", page("id_card.html"), {lines(sex_male, birth, issue, present)}},
      // Separators in any letter case go; "&NBSP;" stays.
      {"upper-case separators", page("id_card_upper_case.html"), {lines(sex_male + "&NBSP;", birth, issue, present)}},
      // No result block: the message, then four empty lines (three breaks).
      {"no result block", page("id_card_no_block.html"), {message, empty_lines}},
      {"empty body", "", {message, empty_lines}},
      // A field without its end marker: an empty line, the others shown.
      {"birth date without </td>", page("id_card_birth_without_td.html"),
       {lines(Text(kIdSexLine) + kFemale, "", issue, present)}},
      // A label repeated in the value is replaced there too.
      {"label repeated in the value", page("id_card_repeated_label.html"),
       {lines(sex_male + full_width_paren_open + Text(kIdSexLine) + kMale + full_width_paren_close, birth, issue,
              present)}},
      // The issue cut starts at the label without colon; written otherwise,
      // the page's label stays.
      {"issue label with ASCII colon", kIdBlockStart + kIssueMarker + ":X<br/>" + kIdBlockEnd,
       {lines("", "", kIssueMarker + ":X", "")}},
  };
  expect_writes(cases, id_card_writes);
}

TEST(LookupPages, IdCardLabelsAreSixteenBytes) {
  for (std::string_view label : {kIdSexLine, kIdBirthLine, kIdIssueLine}) {
    EXPECT_EQ(label.size(), 16u);
    EXPECT_EQ(label.substr(14), kFullWidthColon);
  }
}

TEST(LookupPages, PostalSearch) {
  const std::vector<PageCase> cases = {
      // The first "◎" result, &nbsp; as blanks, trimmed.
      {"first result", page("postal_search.html"), set_display(kChongqingCity + kLiangpingCounty + " 405200")},
      // No "◎": from the first byte to the first "</td>", trimmed.
      {"no mark", "  405200 </td>x", set_display("405200")},
      {"no mark, no cell end", "405200", set_display("")},
      {"empty body", "", set_display("")},
  };
  expect_writes(cases, postal_search_writes);
}

TEST(LookupPages, PostalRows) {
  auto row = [](const Text& text) { return BoxWrite::append(Box::Display, {text, "\r\n"}); };
  const Text county = kChongqingCity + " " + kLiangpingCounty;
  const std::vector<PageCase> cases = {
      // One line per row: the first row from its start, " 辖县" and the cell
      // openings deleted, &nbsp; as blanks; a row without "</td>" gives an
      // empty line.
      {"rows",
       page("postal_form.html"),
       {row(county + " 405200"), row(county + " " + kLiangshan + " 405200"), row(""),
        row(county + " " + kPingjin + " 405211")}},
      // No "下一页": no list, no line.
      {"no next-page link", page("postal_form_no_next.html"), {}},
      // A list of one row without a mark, up to its "</td>".
      {"one row", kCircle + "a</td>b" + kNextPage, {row("a")}},
      {"empty body", "", {}},
  };
  expect_writes(cases, postal_rows_writes);
}

// A listing is one record, but the window still gets one append per line, in
// order, each line followed by the record's line end; lines may be empty.
TEST(LookupPages, ListingRecordAppendsOneLineAtATime) {
  using test::RecordingView;
  using test::ViewCall;
  const BoxWrites writes = {BoxWrite::set(Box::Display, "x"),
                            BoxWrite::append_lines(Box::Display, "ab" + kCircle + "c", {2, 2, 5}, "\r\n"),
                            BoxWrite::selection_start(Box::Display, 0)};
  const auto append = [](Text line) { return ViewCall{ViewCall::Op::kAppend, Box::Display, {line, "\r\n"}, 0}; };
  RecordingView view;
  chaxun::apply(writes, view);
  EXPECT_EQ(view.calls(),
            (std::vector<ViewCall>{ViewCall::set(Box::Display, "x"), append("ab"), append(""), append(kCircle + "c"),
                                   ViewCall{ViewCall::Op::kSelectionStart, Box::Display, {}, 0}}));
  EXPECT_EQ(view.content(Box::Display), "xab\r\n\r\n" + kCircle + "c\r\n");

  RecordingView spelled_out;
  chaxun::apply(one_call_each(writes), spelled_out);
  EXPECT_EQ(spelled_out.calls(), view.calls());
  EXPECT_EQ(one_call_each({BoxWrite::append_lines(Box::Display, "", {}, "\r\n")}), BoxWrites{});
}

// ------------------------------------------- differential test of the pages
//
// The page processing cuts with views instead of copies and, for the postal
// search page, cuts before it turns "&nbsp;" into blanks. These are the steps
// as the lookups are defined, one after the other on whole texts; random pages
// built from the markers, pieces of them and awkward bytes (lone lead bytes,
// markers starting on second bytes, entities spanning markers) must give the
// same writes.
namespace steps {

BoxWrites postal_search(std::string_view page) {
  const Text cleaned = replace_all(page, site::kNbsp, " ");
  return {BoxWrite::set(Box::Display, trim_both(cut_between(cleaned, site::kPostalMark, site::kPostalCellEnd)))};
}

BoxWrites postal_rows(std::string_view answer) {
  Text list = cut_between(answer, site::kPostalMark, site::kPostalListEnd);
  list = replace_all(list, site::kPostalRowCell, "");
  list = replace_all(list, site::kNbsp, " ");
  list = replace_all(list, site::kPostalCityNoise, "");
  BoxWrites writes;
  const TextArray rows = split_text(list, site::kPostalRowSeparator);
  for (const Text& row : rows.items()) {
    writes.push_back(
        BoxWrite::append(Box::Display, {cut_between(row, site::kPostalMark, site::kPostalCellEnd), "\r\n"}));
  }
  return writes;
}

BoxWrites ip(std::string_view page) {
  const Text answer = find_text(page, site::kIpAnswerStart) != kNotFound
                          ? trim_both(cut_between(page, site::kIpAnswerStart, site::kIpAnswerEnd))
                          : Text();
  const Text location = cut_between(page, site::kIpLocationStart, site::kIpLocationEnd);
  return {BoxWrite::set(Box::Display, answer.empty() ? location : answer + "\r\n" + location)};
}

BoxWrites id_card(std::string_view page) {
  Text block = cut_between(page, site::kIdBlockStart, site::kIdBlockEnd);
  block = replace_all(block, site::kNbsp, "");
  block = replace_all(block, site::kIdCellSeparator2, "", 1, -1, false);
  block = replace_all(block, site::kIdCellSeparator3, "", 1, -1, false);
  const auto field = [&](std::string_view label, std::string_view end) {
    const Text cut = cut_between(block, label, end, 1);
    return text_left(cut, text_length(cut) - text_length(end));
  };
  BoxWrites writes;
  if (block.empty()) writes.push_back(BoxWrite::set(Box::Display, Text(kIdBadInputMessage)));
  writes.push_back(BoxWrite::append(
      Box::Display,
      {replace_all(field(site::kIdSexLabel, site::kIdCellEnd), site::kIdSexLabel, kIdSexLine), "\r\n",
       replace_all(field(site::kIdBirthLabel, site::kIdCellEnd), site::kIdBirthLabel, kIdBirthLine), "\r\n",
       replace_all(field(site::kIdIssueMarker, site::kIdLineEnd), site::kIdIssueLabel, kIdIssueLine), "\r\n",
       field(site::kIdPresentLabel, site::kIdLineEnd)}));
  return writes;
}

}  // namespace steps

TEST(LookupPages, SameWritesAsTheStepsOnRandomPages) {
  const std::vector<Text> pieces = {
      "&nbsp;", "&nb", "sp;", "&", " ", "  ", "a", "A", ":", "\xB0", "\xA1", "\xF2", "\xA1\xA1", "\xCF",
      kCircle, "</td>", "</td", ">", "<", "</TD>", Text(site::kPostalListEnd), "</tr><tr>", "</tr>", "<tr>",
      Text(site::kPostalRowCell), Text(site::kPostalCityNoise), "\xCF\xBD\xCF\xD8", ">>", "</font>",
      Text(site::kIpLocationStart), "</li>", Text(site::kIdBlockStart), Text(site::kIdBlockEnd),
      Text(site::kIdCellSeparator2), Text(site::kIdCellSeparator3), "</TD><TD CLASS=\"TDC2\">",
      Text(site::kIdSexLabel), Text(site::kIdBirthLabel), Text(site::kIdIssueMarker), Text(site::kIdIssueLabel),
      Text(site::kIdPresentLabel), "<br/>", kChongqingCity, kLiangpingCounty};
  struct Kind {
    const char* name;
    BoxWrites (*fast)(std::string_view);
    BoxWrites (*steps)(std::string_view);
  };
  const Kind kinds[] = {{"postal search", postal_search_writes, steps::postal_search},
                        {"postal rows", postal_rows_writes, steps::postal_rows},
                        {"ip", ip_writes, steps::ip},
                        {"id card", id_card_writes, steps::id_card}};
  std::mt19937 rng(20240611);
  for (int i = 0; i < 4000; ++i) {
    Text page;
    const int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) page += pieces[rng() % pieces.size()];
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(::testing::Message() << kind.name << " page=" << ::testing::PrintToString(page));
      ASSERT_EQ(one_call_each(kind.fast(page)), kind.steps(page));
    }
  }
}

}  // namespace
}  // namespace chaxun
