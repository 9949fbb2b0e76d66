#include "commands/command_table.hpp"

#include <array>

#include "commands/block_commands.hpp"
#include "commands/flag_commands.hpp"
#include "commands/focus_commands.hpp"
#include "commands/frame.hpp"
#include "commands/task_commands.hpp"

namespace tamsel::commands {
namespace {

constexpr std::array COMMANDS{
    CommandEntry{"get_state", get_state},
    CommandEntry{"add_task", add_task},
    CommandEntry{"rename_task", rename_task},
    CommandEntry{"set_task_minutes", set_task_minutes},
    CommandEntry{"set_task_done", set_task_done},
    CommandEntry{"delete_task", delete_task},
    CommandEntry{"start_focus", start_focus},
    CommandEntry{"pause_focus", pause_focus},
    CommandEntry{"resume_focus", resume_focus},
    CommandEntry{"stop_focus", stop_focus},
    CommandEntry{"start_break", start_break},
    CommandEntry{"add_focus_time", add_focus_time},
    CommandEntry{"dismiss_recap", dismiss_recap},
    CommandEntry{"start_quick_block", start_quick_block},
    CommandEntry{"extend_block", extend_block},
    CommandEntry{"end_block_early", end_block_early},
    CommandEntry{"complete_onboarding", complete_onboarding},
    CommandEntry{"set_day_plan", set_day_plan},
    CommandEntry{"set_presenting", set_presenting},
};

}  // namespace

std::span<const CommandEntry> command_table()
{
    return COMMANDS;
}

}  // namespace tamsel::commands
