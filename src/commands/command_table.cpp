/*
 * Holds the fixed list of page commands, pairing each name with how it runs and, for this module's
 * commands, the function that serves it. command_table() hands the list out as a span over a
 * constexpr array, so the dispatcher reads it without copying it.
 */
#include "commands/command_table.hpp"

#include <array>

#include "commands/account_commands.hpp"
#include "commands/alarm_commands.hpp"
#include "commands/block_commands.hpp"
#include "commands/flag_commands.hpp"
#include "commands/focus_commands.hpp"
#include "commands/frame.hpp"
#include "commands/request_commands.hpp"
#include "commands/schedule_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/site_commands.hpp"
#include "commands/task_commands.hpp"

namespace tamsel::commands {
namespace {

// Short aliases keep each row on one line.
constexpr auto TASK = Runs::Task;
constexpr auto INLINE = Runs::Inline;

// One row per command; a command is added by naming its function in its row.
constexpr auto COMMANDS = std::to_array<CommandEntry>({
    {"get_state", TASK, get_state},
    {"add_task", TASK, add_task},
    {"rename_task", TASK, rename_task},
    {"set_task_minutes", TASK, set_task_minutes},
    {"set_task_done", TASK, set_task_done},
    {"delete_task", TASK, delete_task},
    {"start_focus", TASK, start_focus},
    {"pause_focus", TASK, pause_focus},
    {"resume_focus", TASK, resume_focus},
    {"stop_focus", TASK, stop_focus},
    {"start_break", TASK, start_break},
    {"add_focus_time", TASK, add_focus_time},
    {"dismiss_recap", TASK, dismiss_recap},
    {"start_quick_block", TASK, start_quick_block},
    {"extend_block", TASK, extend_block},
    {"end_block_early", TASK, end_block_early},
    {"upsert_schedule", TASK, upsert_schedule},
    {"delete_schedule", TASK, delete_schedule},
    {"set_slot_on", TASK, set_slot_on},
    {"set_site_on", TASK, set_site_on},
    {"add_site", TASK, add_site},
    {"add_lifetime", TASK, add_lifetime},
    {"search_adult_list", TASK, search_adult_list},
    {"request_unblock", TASK, request_unblock},
    {"cancel_request", TASK, cancel_request},
    {"get_balance", TASK, get_balance},
    {"top_up", TASK, top_up},
    {"update_settings", TASK, update_settings},
    {"upsert_alarm", TASK, upsert_alarm},
    {"delete_alarm", TASK, delete_alarm},
    {"register", TASK, register_account},
    {"login", TASK, login},
    {"logout", TASK, logout},
    {"sync_now", TASK, sync_now},
    {"complete_onboarding", TASK, complete_onboarding},
    {"set_day_plan", TASK, set_day_plan},
    {"set_presenting", TASK, set_presenting},
    {"show_panel", INLINE, nullptr},
    {"hide_panel", INLINE, nullptr},
    {"finish_onboarding_window", INLINE, nullptr},
    {"check_permissions", TASK, nullptr},
    {"request_permission", TASK, nullptr},
    {"nudge_action", INLINE, nullptr},
    {"quit_app", INLINE, nullptr},
    {"dev_trigger_nudge", INLINE, nullptr},
});

}  // namespace

std::span<const CommandEntry> command_table()
{
    // The span points into static constexpr storage, so it stays valid for the whole run of the
    // program.
    return COMMANDS;
}

}  // namespace tamsel::commands
