#pragma once

// The text beside the tray icon: the countdown of a focus session or break, else
// of the block stretch, else nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace tamsel::engine {

struct FocusCountdown {
    int64_t remaining_sec = 0;
    bool paused = false;
};

std::string tray_text(const std::optional<FocusCountdown>& focus,
                      std::optional<int64_t> block_remaining_sec);

}  // namespace tamsel::engine
