#pragma once

// What the rules of one tick ask of the engine loop once it has released the
// state lock: save, rebuild the view, request a sync, flash the tray, show notices.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::engine {

struct Notice {
    std::string title;
    std::string body;
    std::optional<std::string> sound;  // set only on the notices that play one

    bool operator==(const Notice&) const = default;
};

inline constexpr int FLASH_FOCUS_ENDED_SEC = 6;
inline constexpr int FLASH_ALARM_SEC = 60;

struct TickEffects {
    bool data_changed = false;
    bool snapshot = false;
    bool sync = false;
    // Seconds the tray flashes; 0 for none. The longer flash wins.
    int flash_seconds = 0;
    std::vector<Notice> plain;
    std::vector<Notice> with_sound;

    void changed_and_shown()
    {
        data_changed = true;
        snapshot = true;
    }
    void flash(int seconds) { flash_seconds = std::max(flash_seconds, seconds); }
};

}  // namespace tamsel::engine
