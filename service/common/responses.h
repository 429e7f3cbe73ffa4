// Responses every kind of the service builds: code-page-936 pages and plain
// texts, UTF-8 JSON, plain error statuses.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/common/kind.h"

namespace chaxun::sites {

// `text` with & < > " written as entities, so that data never adds markup
// (or a marker the lookups cut at) to a page. Bytes >= 0x80 are copied, so a
// GBK text stays whole.
std::string html_escape(std::string_view text);

// A whole HTML page in code page 936: head with charset and `title`, then
// `body` as given (both GBK; the body is markup the caller built).
Response html_page(std::string_view title, std::string_view body);

// A plain GBK text answer.
Response text_response(std::string_view text);

// `value` serialised as UTF-8 JSON (invalid UTF-8 inside strings becomes
// U+FFFD rather than failing).
Response json_response(const nlohmann::json& value, int status = 200);

// A JSON text the caller wrote (UTF-8, see JsonWriter) as a response, with a
// line end added.
Response json_body_response(std::string json, int status = 200);

// A plain error status with a short ASCII reason as a text body.
Response error_response(int status, std::string_view reason);

}  // namespace chaxun::sites
