/*
 * Gives the read-only view: the current Snapshot of the stored Data as JSON text, which get_state
 * returns unchanged.
 */
#include "commands/frame.hpp"

namespace tamsel::commands {

std::string current_snapshot_text(state::AppState& state)
{
    return state::write_snapshot(state::current_snapshot(state));
}

Reply get_state(CommandContext& context, const json::Value&)
{
    return current_snapshot_text(context.state);
}

}  // namespace tamsel::commands
