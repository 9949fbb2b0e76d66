#pragma once

// The arithmetic of the engine's clock: telling a jump of the wall clock from
// time passing (asleep or awake), and when the next tick falls.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tamsel::engine {

// A wall-clock move larger than this against the monotonic clock is a jump.
inline constexpr int64_t CLOCK_JUMP_MS = 120000;

// The drift between two readings of the wall clock and the clock that counts
// sleep, when it is a jump; nothing otherwise.
std::optional<int64_t> clock_jump(int64_t previous_wall_ms, int64_t previous_boot_ms,
                                  int64_t wall_ms, int64_t boot_ms);

// How long to sleep so that the next tick falls about 5 ms after the next
// wall-clock second.
std::chrono::milliseconds sleep_until_next_tick(int64_t wall_ms);

}  // namespace tamsel::engine
