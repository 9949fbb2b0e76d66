#pragma once

// Records and instants for the tick-rule tests. Instants are written with their
// offset; the tests pin the zone to America/Bogota (UTC-5 all year, no clock changes).

#include <gtest/gtest.h>

#include <string>

#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::testing {

inline constexpr const char* TEST_ZONE = "America/Bogota";

inline state::Instant at(std::string_view rfc3339)
{
    auto instant = state::parse_instant(rfc3339);
    EXPECT_TRUE(instant.has_value()) << rfc3339;
    return instant.value_or(state::Instant{});
}

// A local time in the test zone on a date of March 2026.
inline state::Instant on_march(int day, int hour, int minute, int second = 0)
{
    char text[40];
    snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:%02d-05:00", day, hour, minute, second);
    return at(text);
}

inline state::Lock quick_lock(std::string id, state::Instant start, state::Instant end)
{
    return {std::move(id),          "quick",      state::to_rfc3339(start),
            state::to_rfc3339(end), std::nullopt, state::to_rfc3339(start)};
}

inline state::Schedule weekday_schedule(std::string id, std::string start, std::string end)
{
    state::Schedule s;
    s.id = std::move(id);
    s.name = "Work";
    s.days_preset = "weekdays";
    s.days = {0, 1, 2, 3, 4};
    s.slots = {{"slot", std::move(start), std::move(end), true}};
    s.updated_at = "2026-01-01T00:00:00.000Z";
    return s;
}

inline state::Task task(std::string id, std::string status, state::Instant updated)
{
    state::Task t;
    t.id = std::move(id);
    t.list_id = "list";
    t.title = "Task " + t.id;
    t.status = std::move(status);
    t.updated_at = state::to_rfc3339(updated);
    return t;
}

// A record with nothing in it but what a test adds; no sites on, no adult list.
inline state::Data empty_data()
{
    state::Data data;
    data.settings.sites.clear();
    data.adult_domains.clear();
    data.lists.clear();
    return data;
}

}  // namespace tamsel::testing
