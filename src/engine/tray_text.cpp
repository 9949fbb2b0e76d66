/*
 * Formats the tray countdown, preferring a focus session or break over a block stretch.
 */
#include "engine/tray_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tamsel::engine {

std::string tray_text(const std::optional<FocusCountdown>& focus,
                      std::optional<int64_t> block_remaining_sec)
{
    if (focus) {
        const int64_t r = std::max<int64_t>(focus->remaining_sec, 0);
        const char* mark = focus->paused ? "⏸" : "▶";
        // A focus countdown of 754 s gives "▶ 12:34", and 3725 s gives "▶ 1:02:05".
        if (r < 3600) return fmt::format("{} {:02}:{:02}", mark, r / 60, r % 60);
        return fmt::format("{} {}:{:02}:{:02}", mark, r / 3600, r / 60 % 60, r % 60);
    }
    if (block_remaining_sec) {
        const int64_t b = *block_remaining_sec;
        if (b < 3600) return fmt::format("{}:{:02}", b / 60, b % 60);
        // Past an hour the block countdown drops the seconds: 3725 s gives "1:02".
        return fmt::format("{}:{:02}", b / 3600, b / 60 % 60);
    }
    return {};
}

}  // namespace tamsel::engine
