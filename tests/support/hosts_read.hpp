#pragma once

// The whole text of the hosts file as a HostsAccess reads it, for tests: the
// program reads the file only in pieces.

#include <string>
#include <string_view>

#include "platform/hosts_access.hpp"

namespace tamsel::testing {

// The text of the hosts file; the empty text when there is no file; the
// access's error when it cannot read it.
inline Result<std::string> read_hosts_text(platform::HostsAccess& access)
{
    std::string text;
    auto read = access.read_hosts_file_in_pieces([&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    if (!read) return fail(read.error());
    return text;
}

}  // namespace tamsel::testing
