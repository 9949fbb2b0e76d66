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
    std::string shown = fmt::format("{:?}", std::string(line.substr(0, LONGEST_QUOTED_LINE)));
    return cut ? shown + "..." : shown;
}

}  // namespace

bool is_blocking_line(std::string_view line)
{
    return line.starts_with(BLOCKING_PREFIX) &&
           is_plain_host_name(line.substr(BLOCKING_PREFIX.size()));
}

Result<std::string> checked_hosts_change(std::string_view current, std::string_view proposed)
{
    const SplitHosts now = split_managed_sections(current);
    const SplitHosts next = split_managed_sections(proposed);
    if (next.outside != now.outside)
        return fail(std::string(OUTSIDE_LINES_DIFFER),
                    "the new text changes lines outside Tamsel's sections of the hosts file");
    std::string_view managed = next.managed;
    size_t number = 0;
    while (!managed.empty()) {
        const size_t feed = managed.find('\n');  // every managed line ends with one
        const std::string_view line = managed.substr(0, feed);
        managed.remove_prefix(feed + 1);
        ++number;
        if (!is_marker_line(line) && !is_blocking_line(line))
            return fail("invalid",
                        fmt::format("line {} of Tamsel's sections is not a blocked name: {}",
                                    number, quoted(line)));
    }
    return join_hosts_text(now.outside, ManagedText{next.managed, {}});
}

}  // namespace tamsel::engine
