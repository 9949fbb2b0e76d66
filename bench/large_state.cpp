/*
 * Builds the inputs the benchmarks share: the real adult-site list read from the shared folder, a
 * synthetic list of any size, and a large state filled with tasks, focus sessions, schedules,
 * locks and day records around a given list. Timestamps come from instant and date, which count
 * days back from one fixed end day, so every run builds the same times apart from the fresh ids.
 * large_state_variant builds both large states on its first call and keeps them for the rest of
 * the run.
 */
#include "large_state.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/uuid.hpp"

namespace tamsel::bench {

namespace {

std::string instant(int day, int minute)
{
    // Days counted back from 2026-03-31; minute of that day, UTC.
    int d = 31 - day;
    int month = 3;
    while (d < 1) {
        d += month == 3 ? 28 : 31;
        --month;
    }
    return fmt::format("2026-{:02}-{:02}T{:02}:{:02}:00.000Z", month, d, minute / 60 % 24,
                       minute % 60);
}

std::string date(int day)
{
    // The first ten characters are the year-month-day part.
    return instant(day, 0).substr(0, 10);
}

}  // namespace

std::vector<std::string> real_adult_domains()
{
    std::string dir = TAMSEL_SHARED_DIR_FALLBACK;
    // The environment variable wins over the built-in folder. A missing file leaves the list
    // empty, and the callers skip on that.
    if (const char* env = std::getenv("TAMSEL_SHARED_DIR")) dir = env;
    std::ifstream in(dir + "/data/adult-hosts");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        // Lines with fewer than two words are dropped.
        if (words >> first >> second) out.push_back(std::move(second));
    }
    return out;
}

std::vector<std::string> synthetic_domains(size_t n)
{
    static const char* const TLDS[] = {"com", "net", "org", "xxx", "tv", "co.uk"};
    std::vector<std::string> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(fmt::format("www.site{:07}-videos.{}", i, TLDS[i % 6]));
    return out;
}

state::Data large_state(std::vector<std::string> adult_domains)
{
    using namespace state;
    Data d = default_data();
    d.onboarding_done = true;
    d.adult_domains = std::move(adult_domains);
    d.settings.task_apps = {{"writing", {"Pages", "docs.google.com"}},
                            {"coding", {"Xcode", "Terminal", "github.com"}},
                            {"general", {"Notes"}}};
    for (int i = 0; i < 500; ++i) {
        d.tasks.push_back(
            Task{new_uuid_v4(), std::string(DEFAULT_LIST_ID),
                 fmt::format("Task number {} with a longer title", i),
                 static_cast<uint32_t>(5 + i % 236),
                 i % 3 == 0 ? std::optional<std::string>("writing") : std::nullopt,
                 i % 5 == 0 ? std::optional<std::string>(instant(0, 600 + i)) : std::nullopt,
                 i % 4 == 0 ? "done" : "open", i, instant(i % 30, i)});
    }
    for (int day = 0; day < 90; ++day) {
        for (int s = 0; s < 8; ++s) {
            int start = 480 + s * 60;
            d.focus_history.push_back(FocusSessionRecord{
                new_uuid_v4(), d.tasks[(day * 8 + s) % 500].id, d.tasks[(day * 8 + s) % 500].title,
                "writing", instant(day, start), instant(day, start + 25), instant(day, start + 25),
                25, s % 2 ? std::optional<std::string>(new_uuid_v4()) : std::nullopt,
                static_cast<uint32_t>(s % 3), s % 2 == 0, instant(day, start + 25)});
        }
    }
    for (int i = 0; i < 20; ++i) {
        d.schedules.push_back(
            Schedule{new_uuid_v4(),
                     fmt::format("Schedule {}", i),
                     "custom",
                     {0, 1, 2, 3, 4},
                     {{new_uuid_v4(), "09:00", "12:00", true},
                      {new_uuid_v4(), "13:00", "17:00", i % 2 == 0}},
                     i == 0 ? std::optional<TodayKeeps>(TodayKeeps{date(0), {{"09:00", "10:00"}}})
                            : std::nullopt,
                     false,
                     instant(i, 0)});
    }
    for (int i = 0; i < 200; ++i) {
        d.locks.push_back(Lock{
            new_uuid_v4(), i % 2 ? "focus" : "quick", instant(i % 30, 600), instant(i % 30, 660),
            i % 10 == 0 ? std::optional<std::string>(instant(i % 30, 630)) : std::nullopt,
            instant(i % 30, 600)});
    }
    for (int day = 1; day <= 30; ++day) {
        DayRecord r{date(day), {}, 3, 5};
        for (int b = 0; b < 4; ++b)
            r.blocks.push_back({fmt::format("{}:09:00:{}", d.schedules[b].id, date(day)), "09:00",
                                "12:00", b != 3});
        d.days.push_back(std::move(r));
        d.day_plans.push_back({date(day), instant(day, 420), false});
    }
    d.streak = 12;
    d.yesterday = {3, 4, 3, 5};
    d.last_rollover_date = date(0);
    // Needs at least 40 tasks.
    for (int i = 0; i < 40; ++i) d.fired[fmt::format("task:{}", d.tasks[i].id)] = date(0);
    return d;
}

const state::Data& large_state_variant(int64_t which)
{
    static const state::Data real = large_state(real_adult_domains());
    static const state::Data synthetic = large_state(synthetic_domains(1'000'000));
    return which == 0 ? real : synthetic;
}

const char* large_state_label(int64_t which)
{
    return which == 0 ? "adult-hosts list" : "1,000,000 synthetic domains";
}

}  // namespace tamsel::bench
