/*
 * Checks a block length against the shared bounds; both bounds are inclusive, so 5 and 720 pass.
 */
#include "commands/alarm_rules.hpp"

#include "commands/command_error.hpp"

namespace tamsel::commands {

Result<void> check_block_minutes(uint32_t minutes)
{
    if (minutes < MIN_BLOCK_MINUTES || minutes > MAX_BLOCK_MINUTES)
        return tl::unexpected(err_invalid("A block lasts 5 minutes to 12 hours."));
    return {};
}

}  // namespace tamsel::commands
