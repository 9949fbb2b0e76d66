#include "commands/command_table.hpp"

#include <array>

#include "commands/alarm_commands.hpp"
#include "commands/block_commands.hpp"
#include "commands/frame.hpp"
#include "commands/request_commands.hpp"
#include "commands/schedule_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/site_commands.hpp"

namespace tamsel::commands {
namespace {

constexpr std::array COMMANDS{
    CommandEntry{"get_state", get_state},
    CommandEntry{"start_quick_block", start_quick_block},
    CommandEntry{"extend_block", extend_block},
    CommandEntry{"end_block_early", end_block_early},
    CommandEntry{"upsert_schedule", upsert_schedule},
    CommandEntry{"delete_schedule", delete_schedule},
    CommandEntry{"set_slot_on", set_slot_on},
    CommandEntry{"set_site_on", set_site_on},
    CommandEntry{"add_site", add_site},
    CommandEntry{"add_lifetime", add_lifetime},
    CommandEntry{"search_adult_list", search_adult_list},
    CommandEntry{"request_unblock", request_unblock},
    CommandEntry{"cancel_request", cancel_request},
    CommandEntry{"update_settings", update_settings},
    CommandEntry{"upsert_alarm", upsert_alarm},
    CommandEntry{"delete_alarm", delete_alarm},
};

}  // namespace

std::span<const CommandEntry> command_table()
{
    return COMMANDS;
}

}  // namespace tamsel::commands
