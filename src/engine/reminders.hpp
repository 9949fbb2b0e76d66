#pragma once

// Reminders of a tick: the warning before a block starts, alarms (which may start
// a quick block) and tasks coming due. Each one fires once: its key is kept in
// Data::fired with the date it fired on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "engine/tick_effects.hpp"
#include "state/blocks.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::engine {

struct Reminder {
    std::string key;
    std::string title;
    std::string body;
    // Set on alarm reminders: what ringing it does besides the notice.
    std::optional<std::string> alarm_sound;
    std::optional<uint32_t> block_minutes;

    bool operator==(const Reminder&) const = default;
};

// The reminders due at `now`, in order: block warning, alarms, due tasks. The
// fired keys are not consulted here.
std::vector<Reminder> collect_reminders(const state::Data& data, state::Instant now);
// The same with the block windows of `now` already computed.
std::vector<Reminder> collect_reminders(const state::Data& data, state::Instant now,
                                        const std::vector<state::BlockWindow>& windows);

// Fires the reminders not fired yet: stores their keys, queues their notices,
// starts the quick blocks of alarms that have one.
void fire_reminders(state::Data& data, state::Instant now, const std::vector<Reminder>& reminders,
                    TickEffects& effects);

// "1 hour", "{} hours" for whole hours, else "{} min".
std::string block_length_text(uint32_t minutes);

}  // namespace tamsel::engine
