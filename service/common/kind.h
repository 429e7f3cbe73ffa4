// How chaxun-sites is put together: each lookup kind (phone, IP, ID card,
// postal) is a Kind that loads its own data files, names the routes it serves
// and answers their requests. The server owns the sockets, the limits and the
// routing; a Kind is pure request-in, response-out and is tested without
// sockets.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chaxun::sites {

// One request as the server received it.
struct Request {
  std::string method;          // "GET" or "POST"
  std::string path;            // the target's path, without the query, undecoded
  std::string raw_query;       // what follows the first "?", undecoded ("" when none)
  std::string body;            // the request body (POST forms)
  std::string remote_address;  // the peer's address ("127.0.0.1", "::1", ...)
};

struct Response {
  int status = 200;
  std::string content_type;  // kPageContentType, kJsonContentType, ...
  std::string body;          // page bytes (code page 936) or UTF-8 JSON
};

inline constexpr std::string_view kPageContentType = "text/html; charset=gbk";
inline constexpr std::string_view kTextContentType = "text/plain; charset=gbk";
inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

struct Route {
  std::string method;  // "GET" or "POST"
  std::string path;    // exact path, case-sensitive
};

class Kind {
 public:
  virtual ~Kind() = default;
  // Lines for the start-up report, one per data file: its name, what it
  // holds and how many records, its data date; or that it is not installed.
  virtual std::vector<std::string> report() const = 0;
  // The routes this kind answers.
  virtual std::vector<Route> routes() const = 0;
  // The answer to a request for one of routes(). Never throws; any input
  // gives a page or a plain error status.
  virtual Response answer(const Request& request) const = 0;
  // True when answer(request) may wait on something outside the process (a
  // DNS look-up): the server then computes it off the threads that serve
  // the sockets. Asked only with requests for routes(); never throws.
  virtual bool may_block(const Request& /*request*/) const { return false; }
};

// Every kind has a loader of this shape. A file that is missing is not an
// error: the kind still answers, saying that its data is not installed. A file
// that is present but truncated or corrupt makes the loader return nullptr
// with `error` naming the file and what is wrong with it; the service then
// refuses to start (or, on a reload, keeps the data it has). A loader reads
// its files with MappedFile::open, which checks them against the data
// directory's manifest.
using KindLoader = std::unique_ptr<Kind> (*)(const std::string& data_dir, std::string& error);

}  // namespace chaxun::sites
