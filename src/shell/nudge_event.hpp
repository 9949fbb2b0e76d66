#pragma once

// A nudge as the banner and the read-along strip receive it (event `nudge`), and
// the texts the nudges compute.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::shell {

inline constexpr std::string_view NUDGE_CHECKIN = "checkin";
inline constexpr std::string_view NUDGE_DRIFT = "drift";
inline constexpr std::string_view NUDGE_CHIME = "chime";
inline constexpr std::string_view NUDGE_READ = "read";

inline constexpr std::string_view WINDOW_BANNER = "banner";
inline constexpr std::string_view WINDOW_MARQUEE = "marquee";
inline constexpr std::string_view WINDOW_PANEL = "panel";

inline constexpr std::string_view EVENT_NUDGE = "nudge";
inline constexpr std::string_view EVENT_NUDGE_HIDE = "nudge_hide";

struct Nudge {
    std::string kind;
    std::optional<std::string> task_title = std::nullopt;
    std::optional<std::string> remaining_label = std::nullopt;
    std::optional<std::string> drift_target = std::nullopt;
    std::optional<uint64_t> drift_seconds = std::nullopt;
    std::optional<std::string> read_line = std::nullopt;
    std::optional<std::string> read_label = std::nullopt;
    std::optional<std::string> chime_time = std::nullopt;

    bool operator==(const Nudge&) const = default;
};

// The payload of `nudge`: every key in declaration order, null when missing.
std::string nudge_json(const Nudge& nudge);
// The payload of `nudge_hide`: {"kind": kind}.
std::string nudge_hide_json(std::string_view kind);

// "{}:00 {}" for an hour of the day (0-23) on a 12-hour clock: 0 -> "12:00 AM",
// 13 -> "1:00 PM".
std::string chime_time_text(unsigned hour);

}  // namespace tamsel::shell
