/*
 * Builds the status texts of the running session from Data at a given instant. These are a
 * rounded-up time left with the planned length, a spoken line made from the task title, and the
 * run's on-task apps merged with those of its category.
 */
#include "state/focus_texts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_case.hpp"
#include "state/app_state.hpp"
#include "state/data.hpp"
#include "state/focus.hpp"

namespace tamsel::state {

namespace {

// ceil(n / d) for d > 0, without the overflow of (n + d - 1) / d.
int64_t ceil_div(int64_t n, int64_t d)
{
    int64_t q = n / d;
    // Correct for negative n as well: division truncates toward zero, which is already the ceiling
    // there; e.g. ceil_div(61, 60) gives q 1, remainder 1, result 2.
    return (n % d > 0) ? q + 1 : q;
}

std::string remaining_part(int64_t r)
{
    int64_t minutes = ceil_div(r, 60);
    // Up to 59 whole minutes the label stays in minutes; 3541 s would round to 60 m, so it reads
    // "1 h" instead.
    if (r <= 3540) return fmt::format("{} m", minutes);
    // (r + 59) / 3600, kept from overflowing.
    int64_t hours = r / 3600 + (r % 3600 + 59) / 3600;
    // e.g. 5400 s: minutes 90, hours 1 + 1859 / 3600 = 1, rest 30, giving "1 h 30 m".
    int64_t rest = minutes % 60;
    if (rest == 0) return fmt::format("{} h", hours);
    return fmt::format("{} h {} m", hours, rest);
}

std::string duration_part(int64_t total_sec)
{
    int64_t minutes = ceil_div(total_sec, 60);
    // Only whole hours read as "N-hour"; e.g. 7200 s gives "2-hour", 5400 s gives "90-minute".
    if (minutes >= 60 && minutes % 60 == 0) return fmt::format("{}-hour", minutes / 60);
    return fmt::format("{}-minute", minutes);
}

}  // namespace

std::string remaining_label(int64_t seconds_left, int64_t total_sec)
{
    return fmt::format("{} left in your {} task",
                       remaining_part(std::max<int64_t>(seconds_left, 0)),
                       duration_part(total_sec));
}

std::string read_line(const std::optional<std::string>& task_title)
{
    std::string_view trimmed = task_title ? trim_space(*task_title) : std::string_view();
    if (trimmed.empty()) return "I am doing one thing right now. One step at a time.";
    // A second capital keeps the title as is, e.g. "TPS report"; "Write notes" becomes "write
    // notes".
    std::string title = is_upper_at(trimmed, 1) ? std::string(trimmed) : lower_first(trimmed);
    while (!title.empty() && (title.back() == '.' || title.back() == '!')) title.pop_back();
    return fmt::format("I am working on {}. One step at a time.", title);
}

std::optional<FocusTexts> focus_texts_at(const Data& data, Instant now)
{
    if (!data.focus) return std::nullopt;
    const FocusRun& run = *data.focus;
    FocusTexts texts;
    texts.task_title = run.task_title.value_or("your task");
    texts.remaining_label = remaining_label(focus_seconds_left(run, now), run.total_sec);
    texts.on_task_apps = run.on_task_apps;
    // A run without a category uses the "general" apps; they are appended after the run's own,
    // skipping any already listed.
    auto it = data.settings.task_apps.find(run.category.value_or("general"));
    if (it != data.settings.task_apps.end()) {
        for (const auto& app : it->second) {
            if (std::find(texts.on_task_apps.begin(), texts.on_task_apps.end(), app) ==
                texts.on_task_apps.end())
                texts.on_task_apps.push_back(app);
        }
    }
    texts.read_line = read_line(run.task_title);
    texts.settings = data.settings;
    texts.presenting = data.presenting;
    return texts;
}

std::optional<FocusTexts> focus_texts(AppState& state)
{
    // The state lock is held while the texts are built.
    auto data = state.lock_data();
    return focus_texts_at(*data, clock_now());
}

}  // namespace tamsel::state
