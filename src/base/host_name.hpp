#pragma once

// The names the hosts file may hold: a domain is written trimmed and lower-cased,
// and only when it is a plain host name (letters, digits, '-' and '.', holding a
// dot, no leading dot, no ".."). Lists come from the server too, and a line feed
// or '#' in one would write lines of its own into the file.

#include <string>
#include <string_view>

namespace tamsel {

// Appends the trimmed, lower-cased domain to `out` and answers whether it is a
// plain host name; on false the caller drops what was appended.
bool append_host_name(std::string& out, std::string_view domain);

// Whether `domain` is a plain host name exactly as append_host_name writes it:
// nothing to trim, nothing in upper case. False does not mean it is no host name.
bool is_plain_host_name(std::string_view domain);

}  // namespace tamsel
