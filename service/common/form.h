// Query strings and form bodies as the lookups send them: fields joined by
// "&", each "name=value", values percent-encoded by the sender or sent raw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chaxun::sites {

// `text` with "%XX" (two hex digits of either case) turned into the byte XX
// and "+" into a blank; a "%" not followed by two hex digits is kept as it is.
// The result may hold any byte, zero bytes included.
std::string percent_decode(std::string_view text);

// The decoded value of the first field named `name` (compared byte for byte
// after decoding the name) in `fields`; nullopt when there is none. A field
// without "=" has the empty value.
std::optional<std::string> form_value(std::string_view fields, std::string_view name);

}  // namespace chaxun::sites
