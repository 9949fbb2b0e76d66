#include "shell/nudge_event.hpp"

#include <fmt/format.h>

#include "base/json_writer.hpp"

namespace tamsel::shell {

namespace {

void optional_text(json::TextWriter& w, std::string_view key, const std::optional<std::string>& v)
{
    w.key(key);
    if (v)
        w.string(*v);
    else
        w.null();
}

}  // namespace

std::string nudge_json(const Nudge& nudge)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_object();
    w.key("kind");
    w.string(nudge.kind);
    optional_text(w, "task_title", nudge.task_title);
    optional_text(w, "remaining_label", nudge.remaining_label);
    optional_text(w, "drift_target", nudge.drift_target);
    w.key("drift_seconds");
    if (nudge.drift_seconds)
        w.uinteger(*nudge.drift_seconds);
    else
        w.null();
    optional_text(w, "read_line", nudge.read_line);
    optional_text(w, "read_label", nudge.read_label);
    optional_text(w, "chime_time", nudge.chime_time);
    w.end_object();
    return out;
}

std::string nudge_hide_json(std::string_view kind)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_object();
    w.key("kind");
    w.string(kind);
    w.end_object();
    return out;
}

std::string chime_time_text(unsigned hour)
{
    return fmt::format("{}:00 {}", (hour + 11) % 12 + 1, hour < 12 ? "AM" : "PM");
}

}  // namespace tamsel::shell
