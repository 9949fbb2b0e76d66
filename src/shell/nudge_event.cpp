/*
 * Turns nudges into compact JSON through the record library's field tables, and formats the
 * chime's clock text. The Nudge table lists every field in the struct's own order, so the
 * payload's keys keep declaration order. NudgeHide is a one-field wrapper that exists only to give
 * the hide event its {"kind": ...} shape.
 */
#include "shell/nudge_event.hpp"

#include <fmt/format.h>

#include "base/record.hpp"

namespace tamsel::shell {

namespace {

// The payload of `nudge_hide`.
struct NudgeHide {
    std::string kind;
};

}  // namespace
}  // namespace tamsel::shell

namespace tamsel::record {

template <>
struct Record<shell::Nudge> {
    using S = shell::Nudge;
    static constexpr std::string_view name = "Nudge";
    // These strings become the payload's keys, so a renamed member leaves its key unchanged unless
    // the string is edited here too.
    static constexpr auto fields = std::make_tuple(
        field("kind", &S::kind), field("task_title", &S::task_title),
        field("remaining_label", &S::remaining_label), field("drift_target", &S::drift_target),
        field("drift_seconds", &S::drift_seconds), field("read_line", &S::read_line),
        field("read_label", &S::read_label), field("chime_time", &S::chime_time));
};

template <>
struct Record<shell::NudgeHide> {
    static constexpr std::string_view name = "NudgeHide";
    static constexpr auto fields = std::make_tuple(field("kind", &shell::NudgeHide::kind));
};

}  // namespace tamsel::record

namespace tamsel::shell {

std::string nudge_json(const Nudge& nudge)
{
    return record::to_compact_text(nudge);
}

std::string nudge_hide_json(std::string_view kind)
{
    return record::to_compact_text(NudgeHide{std::string(kind)});
}

std::string chime_time_text(unsigned hour)
{
    // (hour + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 13 to 1; the AM or PM suffix switches at
    // hour 12.
    return fmt::format("{}:00 {}", (hour + 11) % 12 + 1, hour < 12 ? "AM" : "PM");
}

}  // namespace tamsel::shell
