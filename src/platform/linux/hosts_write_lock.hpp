#pragma once

// The one lock every run of the hosts write helper holds while it writes as
// root: from reading the current file to the rename that replaces it (or the
// rule's); the program running as root holds it too while it replaces the
// file itself. Runs for several users, or several of one user's, then come one
// after another, so that none of them writes into another's staged file, and
// none replaces the file on what another run is about to change.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace tamsel::platform::linux_desktop {

// In /run, which only root may write: no other user can plant a link or a
// FIFO at the name, or open the file to hold its lock.
inline constexpr std::string_view HOSTS_WRITE_LOCK_FILE = "/run/tamsel-hosts-write.lock";

// How long a writer waits for another one to finish.
inline constexpr std::chrono::milliseconds HOSTS_WRITE_LOCK_WAIT{5000};

// The error code when another run held the lock until the deadline.
inline constexpr std::string_view HOSTS_WRITE_BUSY = "busy";

// Opens (making it, mode 0600) the lock file at `path` and waits until
// `deadline` for its exclusive lock, which is held until the answer closes.
// Fails without waiting unless the path names a regular file of one link, owned
// by this process's user and open to nobody else; HOSTS_WRITE_BUSY when the
// lock stayed taken.
[[nodiscard]] Result<UniqueFd> lock_hosts_writes(const std::filesystem::path& path,
                                                 std::chrono::milliseconds deadline);

}  // namespace tamsel::platform::linux_desktop
