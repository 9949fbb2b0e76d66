#pragma once

// What a user's process may change in the system's hosts file through the
// privileged helper: the managed sections, and in them only blocked names. The
// lines outside the sections stay the file's own, and a section holds nothing
// but its marker lines and "0.0.0.0 <name>" lines, so no name can be sent
// elsewhere and no line of the user or the system can be taken away.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "engine/hosts_markers.hpp"

namespace tamsel::engine {

// The error code when the lines outside the sections of the new text are not
// those of the current file (it changed since it was read, or the text was made
// to change them).
inline constexpr std::string_view OUTSIDE_LINES_DIFFER = "hosts_changed";

// Whether `line` (without its line feed) is "0.0.0.0 " and a host name as the
// program writes them (is_plain_host_name: lower-case ASCII letters, digits,
// '-' and '.', holding a dot, no leading dot, no two dots in a row).
bool is_blocking_line(std::string_view line);

// The text `caller` may write for `proposed` in place of `current`: the lines
// outside the caller's sections of `current` (as the marker rules cut them for
// that owner, so other users' sections count as outside lines) followed by the
// caller's managed lines of `proposed`. Fails with OUTSIDE_LINES_DIFFER when
// `proposed`'s outside lines differ from `current`'s (a line of the file, or of
// another user's section, changed, went or came), and with "invalid" (naming
// the first such line) when the caller's managed lines are not whole sections:
// a start marker, blocking lines, an end marker.
[[nodiscard]] Result<std::string> checked_hosts_change(std::string_view current,
                                                       std::string_view proposed,
                                                       SectionOwner caller);

}  // namespace tamsel::engine
