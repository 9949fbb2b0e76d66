/*
 * Judges whether the user is presenting or in a call. The signals are the microphone, the camera,
 * on-screen windows whose owner and title suggest sharing, and the Do Not Disturb state. That
 * state is read from assertion JSON when it is available, otherwise from a stored default.
 */
#include "shell/presenting.hpp"

#include <algorithm>

#include "base/json_parse.hpp"
#include "base/text_case.hpp"

namespace tamsel::shell {

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

}  // namespace

bool window_shows_sharing(const platform::OnScreenWindow& window)
{
    const std::string& o = window.owner;
    std::string n = to_lower(window.name);
    // Owner names compare exactly, by prefix or by substring, all case-sensitively. Only the title
    // is lower-cased, so each title phrase must be written in lower case.
    return o == "CptHost" || contains(n, "is sharing your screen") ||
           contains(n, "is sharing a window") || contains(n, "is sharing a tab") ||
           (o == "zoom.us" && contains(n, "share")) ||
           (o.starts_with("Microsoft Teams") && contains(n, "sharing")) ||
           (contains(o, "Webex") && contains(n, "sharing")) ||
           (o == "Slack" && contains(n, "huddle")) ||
           (o == "Microsoft PowerPoint" && contains(n, "slide show"));
}

std::optional<bool> dnd_from_assertions(std::string_view text)
{
    // Unparsable text gives none, so the caller falls back to the stored default. Valid JSON
    // without a "data" array is a definite false.
    auto parsed = json::parse_json(text);
    if (!parsed) return std::nullopt;
    const json::Value* data = parsed->find("data");
    if (data == nullptr || !data->is_array()) return false;
    return std::any_of(data->as_array().begin(), data->as_array().end(), [](const json::Value& e) {
        const json::Value* records = e.find("storeAssertionRecords");
        return records != nullptr && records->is_array() && !records->as_array().empty();
    });
}

bool is_presenting(platform::PresenceSignals& signals)
{
    // Returns at the first positive signal.
    if (signals.microphone_in_use()) return true;
    if (signals.camera_in_use()) return true;
    auto windows = signals.on_screen_windows();
    if (std::any_of(windows.begin(), windows.end(), window_shows_sharing)) return true;
    if (auto assertions = signals.dnd_assertions()) {
        // Parsed assertions decide outright, false included; the stored default is read only when
        // assertions are absent or unparsable.
        if (auto dnd = dnd_from_assertions(*assertions)) return *dnd;
    }
    auto stored = signals.dnd_default();
    // Only "1" after trimming counts; a missing value counts as false.
    return stored && trim_space(*stored) == "1";
}

}  // namespace tamsel::shell
