/*
 * The engine loop uses this arithmetic to spot wall-clock jumps and to pace its ticks.
 */
#include "engine/tick_timing.hpp"

#include <cstdlib>

namespace tamsel::engine {

std::optional<int64_t> clock_jump(int64_t previous_wall_ms, int64_t previous_boot_ms,
                                  int64_t wall_ms, int64_t boot_ms)
{
    const int64_t drift = (wall_ms - previous_wall_ms) - (boot_ms - previous_boot_ms);
    if (std::llabs(drift) > CLOCK_JUMP_MS) return drift;
    return std::nullopt;
}

std::chrono::milliseconds sleep_until_next_tick(int64_t wall_ms)
{
    int64_t into_second = wall_ms % 1000;
    // Keeps the remainder in 0..999 when the wall time is negative.
    if (into_second < 0) into_second += 1000;
    // At 300 ms into a second it sleeps 705 ms, landing 5 ms past the next second. From 950 ms on
    // it sleeps 55 ms, landing 5 to 54 ms past.
    return std::chrono::milliseconds(into_second < 950 ? 1005 - into_second : 55);
}

}  // namespace tamsel::engine
