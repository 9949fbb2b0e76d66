/*
 * Checks a rewrite of the hosts file that a user's process asks for. Both texts are split by the
 * caller's owner tag, and their outside lines must be equal. The caller's managed lines of the new
 * text are then walked as a small state machine that accepts only a start marker, then blocking
 * lines, then an end marker. The text written is the current outside lines followed by those
 * managed lines.
 */
#include "engine/hosts_change_check.hpp"

#include <fmt/format.h>

#include "base/host_name.hpp"
#include "engine/hosts_markers.hpp"

namespace tamsel::engine {

namespace {

constexpr std::string_view BLOCKING_PREFIX = "0.0.0.0 ";
constexpr size_t LONGEST_QUOTED_LINE = 80;

// A line as an error message shows it: escaped, and cut when long.
std::string quoted(std::string_view line)
{
    const bool cut = line.size() > LONGEST_QUOTED_LINE;
    // The length test comes first because substr clips the line; a line of 100 characters shows
    // its first 80, escaped, followed by "...".
    std::string shown = fmt::format("{:?}", std::string(line.substr(0, LONGEST_QUOTED_LINE)));
    return cut ? shown + "..." : shown;
}

}  // namespace

bool is_blocking_line(std::string_view line)
{
    return line.starts_with(BLOCKING_PREFIX) &&
           is_plain_host_name(line.substr(BLOCKING_PREFIX.size()));
}

Result<std::string> checked_hosts_change(std::string_view current, std::string_view proposed,
                                         SectionOwner caller)
{
    const SplitHosts now = split_managed_sections(current, caller);
    const SplitHosts next = split_managed_sections(proposed, caller);
    if (next.outside != now.outside)
        return fail(std::string(OUTSIDE_LINES_DIFFER),
                    "the new text changes lines outside this user's Tamsel sections of the hosts "
                    "file");
    // Whole sections only: one left open would take in whatever is written after
    // it, another user's sections included.
    std::string_view managed = next.managed;
    size_t number = 0;
    bool in_section = false;
    while (!managed.empty()) {
        // split_managed_sections ends each line it keeps with a feed, so the last line of
        // `managed` has one too.
        const size_t feed = managed.find('\n');  // every managed line ends with one
        const std::string_view line = managed.substr(0, feed);
        managed.remove_prefix(feed + 1);
        ++number;
        const bool fits = in_section ? is_section_end(line) || is_blocking_line(line)
                                     : is_section_start(line);
        if (!fits)
            return fail("invalid",
                        fmt::format("line {} of Tamsel's sections is neither a blocked name nor "
                                    "a marker in its place: {}",
                                    number, quoted(line)));
        // A fitting line outside a section is a start marker, so it opens one; a blocking line
        // leaves the state as it is.
        if (!in_section)
            in_section = true;  // its start marker
        else if (is_section_end(line))
            in_section = false;
    }
    // For example, a start marker followed only by blocking lines.
    if (in_section) return fail("invalid", "Tamsel's last section has no end marker");
    // The whole managed text goes in the first slot, so the second is empty; the join adds a feed
    // when the outside lines end without one.
    return join_hosts_text(now.outside, ManagedText{next.managed, {}});
}

}  // namespace tamsel::engine
