#pragma once

// The time-driven rules of one engine tick, applied in order to the locked Data:
// day rollover, forever blocks lifted, the end of a finished focus session or
// break, reminders, the block stretch and its notices, the hosts plan, and the
// countdowns for the pages and the tray.

#include <cstdint>
#include <optional>

#include "engine/hosts_plan.hpp"
#include "engine/reminders.hpp"
#include "engine/stretch_notices.hpp"
#include "engine/tick_effects.hpp"
#include "engine/tray_text.hpp"
#include "state/data.hpp"
#include "state/forever.hpp"

namespace tamsel::engine {

struct TickOutcome {
    TickEffects effects;
    HostsPlan plan;
    // The focus session or break, if any, after the rules ran.
    std::optional<FocusCountdown> focus;
    // Whole seconds to the end of the current block stretch, if any.
    std::optional<int64_t> block_remaining_sec;
};

// The rules with what they remember between ticks: the previous stretch and the
// last permanent list. Used by the engine thread only.
class TickRules {
public:
    // Requires: the caller holds the state lock for `data`.
    TickOutcome apply(state::Data& data, state::Instant now);

    // The hosts plan of `data` at `now`, as apply() would build it, without
    // running any rule: nothing changes, nothing is noticed or remembered.
    // Requires: the caller holds the state lock for `data`.
    HostsPlan plan(const state::Data& data, state::Instant now);

private:
    state::PermanentList permanent_;
    std::optional<StretchMemory> previous_stretch_;
    bool first_tick_ = true;
};

// A focus session or break that runs (not paused) and has no time left ends with
// "timeup", its notice playing the chime's sound.
void end_finished_focus(state::Data& data, state::Instant now, TickEffects& effects);

// The permanent domains, and one timed section of the enabled sites while a
// stretch is current and any site is on.
HostsPlan build_hosts_plan(const state::Data& data, state::PermanentDomains permanent,
                           const std::optional<state::BlockWindow>& stretch);

}  // namespace tamsel::engine
