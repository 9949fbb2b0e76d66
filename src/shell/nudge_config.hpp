#pragma once

// The nudge and chime settings as the nudges read them, from the JSON form of the
// current Settings. Missing fields take the defaults below; a present value of the
// wrong type, or no settings at all, gives the defaults for everything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace tamsel::shell {

struct NudgeCfg {
    bool enabled = true;
    uint64_t checkin_min = 15;
    bool drift_enabled = true;
    uint64_t drift_grace_sec = 60;
    bool read_with_me = true;
    std::string read_label = "Read with me";
    bool pause_when_sharing = true;

    bool operator==(const NudgeCfg&) const = default;
};

struct ChimeCfg {
    bool enabled = false;
    std::string from = "08:00";
    std::string to = "20:00";
    std::string sound = "Glass";

    bool operator==(const ChimeCfg&) const = default;
};

struct Cfg {
    NudgeCfg nudges;
    ChimeCfg chime;

    bool operator==(const Cfg&) const = default;
};

// Reads the keys `nudges` and `chime` of a settings value (each an object or an
// array of its fields in order). `settings` null or absent: the defaults.
Cfg read_cfg(const json::Value* settings);

// The check-in interval in seconds: 60 for 0 minutes, else at most 120 minutes.
uint64_t checkin_interval_sec(const NudgeCfg& cfg);

// "H:M" with white space around either part: minutes of the day (no range check),
// or none when there is no colon or a part is not an unsigned number.
std::optional<uint64_t> parse_chime_time(std::string_view text);

// Whether the hour (0-23) lies in the chime's window from..to, which may pass
// midnight; false when either end does not read.
bool chime_hour_in_window(const ChimeCfg& cfg, unsigned hour);

// The sound of the chime: `sound`, or "Glass" when it is empty or white space.
std::string chime_sound_name(const ChimeCfg& cfg);

}  // namespace tamsel::shell
