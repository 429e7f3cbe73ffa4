// The lookups' page processing (page text in, box writes out) on 100 KiB
// pages, beside fetching the same page from a loopback server with
// fetch_page_text in the same run. The processing should stay below a tenth
// of the loopback fetch.
//
// Benchmarks are named Process/<kind> and Fetch/<kind>; bench/lookups/run.sh
// pairs them. Each page is 100 KiB of site-like rows with what its lookup
// looks for where it costs most: at the end, or around the whole page where
// the lookup takes the page whole. The answers are as large as the sites make
// them (the postal list has the 60 rows of one list page).
//
// Two stress pages go further than any site does, and are reported apart from
// the target: <kind>_stress fills the whole 100 KiB with the ID card's answer
// block or with about 800 postal rows, so every cleaning pass works on all of
// it, with a marker every row.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/pages/id_card.h"
#include "lookups/pages/ip.h"
#include "lookups/pages/phone.h"
#include "lookups/pages/postal.h"
#include "lookups/site_contract.h"
#include "net/fetch.h"
#include "tests/support/loopback_servers.h"

namespace chaxun {
namespace {

constexpr std::size_t kPageSize = 100 * 1024;

const Text kCounty = "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8";  // 重庆市 梁平县

// Rows as the sites write them (Chinese text, &nbsp;, cells, a time with
// colons), holding no marker of any lookup, up to `bytes` bytes.
Text filler(std::size_t bytes) {
  const Text row = "<tr><td class=tdc>" + kCounty + "&nbsp;405200</td><td class=tdc>12:30</td></tr>\r\n";
  Text out;
  while (out.size() + row.size() <= bytes) out += row;
  return out + Text(bytes - out.size(), ' ');
}

// `head` + filler + `tail`, 100 KiB in all.
Text page_of(const Text& head, const Text& tail) { return head + filler(kPageSize - head.size() - tail.size()) + tail; }

// A postal list of up to `rows` rows (as many as fit) at the end of a 100 KiB
// page, each row as the sites write it (the cell opening, a mark, a place
// with its city noise and entity, the code in a second cell), then the
// next-page link; filler before it.
Text postal_rows_page(std::size_t rows) {
  const Text row_cell = Text(site::kPostalRowCell) + "-- row -->";
  const Text row = "<tr>" + row_cell + Text(site::kPostalMark) + kCounty + Text(site::kPostalCityNoise) +
                   "&nbsp;405200</td><td>405200</td></tr>";
  const Text tail = "</table><a>" + Text(site::kPostalListEnd) + "</a>";
  Text list = "<table><tr>" + row_cell + Text(site::kPostalMark) + kCounty + "&nbsp;405200</td></tr>";
  for (std::size_t i = 1; i < rows && list.size() + row.size() + tail.size() <= kPageSize; ++i) list += row;
  list += tail;
  return filler(kPageSize - list.size()) + list;
}

// The postal list page of the local lookup service holds at most this many.
constexpr std::size_t kSiteListRows = 60;

struct Kind {
  const char* name;
  Text page;
  std::function<BoxWrites(std::string_view)> process;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = [] {
    const Text cell_close(site::kMobileCellClose);
    Text cells;
    for (const char* value : {"1390000&nbsp;", "\xD6\xD8\xC7\xEC", "GSM", "023", "405200&nbsp;x"}) {
      cells += "<td class=tdc2>" + Text(value) + cell_close;
    }
    const Text id_fields = "\xD0\xD4\xB1\xF0\xA3\xBA" + Text(site::kIdCellSeparator2) + "\xC4\xD0</td>" +  // 性别：男
                           "\xB3\xF6\xC9\xFA\xC8\xD5\xC6\xDA\xA3\xBA" + Text(site::kIdCellSeparator2) +  // 出生日期：
                           "1990-01-01</td>" + Text(site::kIdIssueLabel) + Text(site::kIdCellSeparator3) + kCounty +
                           "<br/>" + Text(site::kIdPresentLabel) + kCounty + "<br/>";
    return std::vector<Kind>{
        {"area_code", page_of("<html>", "</html>"), area_code_writes},
        {"mobile", page_of("<html><table>", cells + "</table></html>"), mobile_writes},
        {"own_address", page_of("", "127.0.0.1"), own_address_writes},
        {"ip", page_of("<html>", "<font> >> 1.2.3.4 </font><li>" + Text(site::kIpLocationStart) + kCounty + "</li>"),
         ip_writes},
        {"id_card",
         page_of("<html>", Text(site::kIdBlockStart) + id_fields + Text(site::kIdBlockEnd) + "</html>"),
         id_card_writes},
        {"postal_search", page_of("<html>", Text(site::kPostalMark) + "&nbsp;" + kCounty + " 405200</td></html>"),
         postal_search_writes},
        {"postal_rows", postal_rows_page(kSiteListRows), postal_rows_writes},
        // The block spans the whole page: all of it is cleaned.
        {"id_card_stress",
         page_of("<html>" + Text(site::kIdBlockStart), id_fields + Text(site::kIdBlockEnd) + "</html>"),
         id_card_writes},
        // About 800 rows, one line each.
        {"postal_rows_stress", postal_rows_page(kPageSize), postal_rows_writes},
    };
  }();
  return all;
}

// The kinds' pages, each at /<kind>, started at the first fetch.
const net_test::HttpServer& site() {
  static const net_test::HttpServer server([](httplib::Server& routes) {
    for (const Kind& kind : kinds()) {
      const Text* page = &kind.page;
      routes.Get(std::string("/") + kind.name, [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(*page, "text/html");
      });
    }
  });
  return server;
}

void process(benchmark::State& state, const Kind* kind) {
  for (auto _ : state) {
    BoxWrites writes = kind->process(kind->page);
    benchmark::DoNotOptimize(writes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kind->page.size()));
}

void fetch(benchmark::State& state, const Kind* kind) {
  const std::string url = site().url(std::string("/") + kind->name);
  for (auto _ : state) {
    Text page = fetch_page_text(url);
    if (page.size() != kind->page.size()) {
      state.SkipWithError("the loopback fetch did not return the whole page");
      break;
    }
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kind->page.size()));
}

const bool registered = [] {
  for (const Kind& kind : kinds()) {
    benchmark::RegisterBenchmark((std::string("Process/") + kind.name).c_str(), process, &kind)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("Fetch/") + kind.name).c_str(), fetch, &kind)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace chaxun

int main(int argc, char** argv) {
  chaxun::net_global_init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
