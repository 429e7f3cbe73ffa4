// The lookups' data and answers for chaxun-query, in-process: the one place
// that reaches into the lookup kinds (their data loaders, typed answers and
// the JSON their /api routes write). Each kind's data is loaded the first
// time a query needs it. Thread-safe: any number of threads may ask at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query/annotate.h"
#include "query/answer.h"
#include "query/kind_detect.h"

namespace chaxun::query {

class Engine {
 public:
  // Data from `data_dir` (the layout scripts/data installs). Domain names are
  // resolved (by the system's resolver, each within 3 seconds) only with
  // `resolve`; otherwise a domain is answered as not looked up.
  Engine(std::string data_dir, bool resolve);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The answer to `query` asked as `kind` (kDomain is asked as kIp; kEmpty
  // and kUnknown give an answer saying so). Without `with_summary` the
  // answer's summary is left empty (it costs a string per query, and JSON
  // Lines does not write it); every other member is the same. Never throws.
  Answer answer(QueryKind kind, std::string_view query, bool with_summary = true) const;

  // The bracket text for a token the annotate scanner found: the summary of
  // its answer, or "" when it has none (an unknown range, an invalid ID
  // number, data not installed). Never throws.
  std::string token_answer(TokenKind kind, std::string_view token) const;

  // Messages about the data since the last call, one line each: a file that is
  // not installed (its path and the command that installs it) or one that does
  // not read. Each is given once.
  std::vector<std::string> take_messages() const;

  // True once a data file was found truncated or corrupt (its kind answers
  // nothing; the message names the file).
  bool data_failed() const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace chaxun::query
