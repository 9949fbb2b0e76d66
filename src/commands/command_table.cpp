#include "commands/command_table.hpp"

#include <array>

#include "commands/block_commands.hpp"
#include "commands/frame.hpp"

namespace tamsel::commands {
namespace {

constexpr auto TASK = Runs::Task;
constexpr auto INLINE = Runs::Inline;

// One row per command; a command is added by naming its function in its row.
constexpr auto COMMANDS = std::to_array<CommandEntry>({
    {"get_state", TASK, get_state},
    {"add_task", TASK, nullptr},
    {"rename_task", TASK, nullptr},
    {"set_task_minutes", TASK, nullptr},
    {"set_task_done", TASK, nullptr},
    {"delete_task", TASK, nullptr},
    {"start_focus", TASK, nullptr},
    {"pause_focus", TASK, nullptr},
    {"resume_focus", TASK, nullptr},
    {"stop_focus", TASK, nullptr},
    {"start_break", TASK, nullptr},
    {"add_focus_time", TASK, nullptr},
    {"dismiss_recap", TASK, nullptr},
    {"start_quick_block", TASK, start_quick_block},
    {"extend_block", TASK, extend_block},
    {"end_block_early", TASK, end_block_early},
    {"upsert_schedule", TASK, nullptr},
    {"delete_schedule", TASK, nullptr},
    {"set_slot_on", TASK, nullptr},
    {"set_site_on", TASK, nullptr},
    {"add_site", TASK, nullptr},
    {"add_lifetime", TASK, nullptr},
    {"search_adult_list", TASK, nullptr},
    {"request_unblock", TASK, nullptr},
    {"cancel_request", TASK, nullptr},
    {"get_balance", TASK, nullptr},
    {"top_up", TASK, nullptr},
    {"update_settings", TASK, nullptr},
    {"upsert_alarm", TASK, nullptr},
    {"delete_alarm", TASK, nullptr},
    {"register", TASK, nullptr},
    {"login", TASK, nullptr},
    {"logout", TASK, nullptr},
    {"sync_now", TASK, nullptr},
    {"complete_onboarding", TASK, nullptr},
    {"set_day_plan", TASK, nullptr},
    {"set_presenting", TASK, nullptr},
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
    return COMMANDS;
}

}  // namespace tamsel::commands
