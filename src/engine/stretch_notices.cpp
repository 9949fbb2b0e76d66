/*
 * Turns the block window of a tick into a StretchMemory (start and end as RFC 3339 text, the
 * labels, whether every block was ended early). It then compares that with the previous tick's
 * memory to queue a started or ended notice on the tick's TickEffects.
 */
#include "engine/stretch_notices.hpp"

#include <fmt/format.h>

#include "engine/clock_text.hpp"

namespace tamsel::engine {

namespace {

Notice started_notice(const StretchMemory& stretch)
{
    // The labels are joined with " + ", so labels A and B give "A + B started"; the notice plays
    // no sound.
    return {fmt::format("{} started", fmt::join(stretch.labels, " + ")),
            fmt::format("Blocked until {}.", format_clock_time(stretch.end)), std::nullopt};
}

}  // namespace

StretchMemory remember_stretch(const state::BlockWindow& window)
{
    return {state::to_rfc3339(window.start), state::to_rfc3339(window.end),
            state::block_labels(window.entries),
            state::stretch_release_at(window.entries).has_value()};
}

void note_stretch_change(const std::optional<StretchMemory>& previous,
                         const std::optional<StretchMemory>& current, bool first_tick,
                         TickEffects& effects)
{
    if (previous != current) effects.snapshot = true;
    if (first_tick) return;
    // A stretch whose start moved counts as new even if one was already current, so it gets a
    // started notice. A change only to its end, labels or release flag shows no notice but still
    // sets the snapshot above.
    if (current && (!previous || previous->start != current->start)) {
        effects.plain.push_back(started_notice(*current));
    } else if (previous && !current) {
        if (previous->all_released)
            effects.plain.push_back(
                {"The wait is over", "Your sites are open again.", std::nullopt});
        else
            effects.plain.push_back({"Block ended", "You kept it.", std::nullopt});
    }
}

}  // namespace tamsel::engine
