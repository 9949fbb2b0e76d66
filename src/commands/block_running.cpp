#include "commands/block_running.hpp"

#include "state/blocks.hpp"
#include "state/corrected_clock.hpp"

namespace tamsel::commands {

bool is_block_running(state::AppState& state)
{
    auto data = state.lock_data();
    return state::block_window_at(*data, state::clock_now()).has_value();
}

}  // namespace tamsel::commands
