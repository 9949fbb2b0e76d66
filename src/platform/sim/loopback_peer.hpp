#pragma once

// Who is at the other end of a loopback TCP connection. Any local account can
// connect to 127.0.0.1, and a browser sends its cookies to every port of a
// host: a cookie alone says nothing about who presents it. The kernel lists
// every TCP socket of this network namespace with its owner, so the account
// behind the peer's socket can be looked up.

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace tamsel::platform::sim {

// The owner of the socket at the other end of `fd`, a connected TCP socket
// whose peer is on this host; none when the peer's socket is not listed (another
// host, or it closed meanwhile) or the list cannot be read.
std::optional<uid_t> loopback_peer_uid(int fd);

// The owner of the socket listed in `table` (the text of /proc/net/tcp or
// tcp6) whose local and remote ends are `local` and `remote`, both in the
// table's own notation ("0100007F:1F90"); none when no row has them.
std::optional<uid_t> socket_owner_in_table(std::string_view table, std::string_view local,
                                           std::string_view remote);

}  // namespace tamsel::platform::sim
