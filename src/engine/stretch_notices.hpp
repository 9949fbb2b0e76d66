#pragma once

// The block stretch as the engine remembers it from tick to tick, and the notices
// when one starts or ends.

#include <optional>
#include <string>
#include <vector>

#include "engine/tick_effects.hpp"
#include "state/blocks.hpp"

namespace tamsel::engine {

struct StretchMemory {
    std::string start;  // RFC 3339
    std::string end;    // RFC 3339
    std::vector<std::string> labels;
    // Every block of the stretch was ended early.
    bool all_released = false;

    bool operator==(const StretchMemory&) const = default;
};

StretchMemory remember_stretch(const state::BlockWindow& window);

// Compares the stretch of this tick with that of the previous one: a new stretch
// gives a "started" notice, a stretch gone an ended one (which of the two says
// whether it was ended early). Any difference asks for a new view. The first tick
// after start has nothing to compare with and shows no notice.
void note_stretch_change(const std::optional<StretchMemory>& previous,
                         const std::optional<StretchMemory>& current, bool first_tick,
                         TickEffects& effects);

}  // namespace tamsel::engine
