/*
 * Reads each schedule command's arguments outside the state transaction, then hands the change to
 * schedule_edits inside it. A missing or malformed argument fails before state is touched.
 */
#include "commands/schedule_commands.hpp"

#include <string>

#include "base/try.hpp"
#include "commands/command_args.hpp"
#include "commands/frame.hpp"
#include "commands/schedule_edits.hpp"

namespace tamsel::commands {

using state::Data;
using state::Instant;

Reply upsert_schedule(CommandContext& context, const json::Value& args)
{
    // The whole Schedule record is decoded here; all its checks and normalising happen in
    // validate_schedule under the lock.
    auto schedule = TAMSEL_TRY(Args("upsert_schedule", args).record<state::Schedule>("schedule"));
    return run_in_transaction(
        context, [&](Data& data, Instant now) { return validate_schedule(data, now, schedule); });
}

Reply delete_schedule(CommandContext& context, const json::Value& args)
{
    std::string id = TAMSEL_TRY(Args("delete_schedule", args).text("id"));
    // Deleting an unknown id is not an error; the reply is still the Snapshot.
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        delete_schedule_at(data, now, id);
        return {};
    });
}

Reply set_slot_on(CommandContext& context, const json::Value& args)
{
    Args read("set_slot_on", args);
    std::string schedule_id = TAMSEL_TRY(read.text("schedule_id"));
    std::string slot_id = TAMSEL_TRY(read.text("slot_id"));
    bool on = TAMSEL_TRY(read.yes_no("on"));
    return run_in_transaction(context, [&](Data& data, Instant now) {
        return set_slot_on_at(data, now, schedule_id, slot_id, on);
    });
}

}  // namespace tamsel::commands
