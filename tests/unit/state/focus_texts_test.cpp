/*
 * Tests the text helpers for a running focus session: the remaining-time label and the read line,
 * and focus_texts_at, which gathers them with the settings and app list from Data. focus_texts
 * gives the same result through an AppState.
 */
#include "state/focus_texts.hpp"

#include "state/app_state.hpp"
#include "state/data.hpp"
#include "state/focus.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

const Instant T0 = *parse_instant("2026-03-02T10:00:00.000Z");

TEST(FocusTexts, RemainingAndDurationParts)
{
    // Seconds left round up to whole minutes, shown as hours and minutes from 60 minutes on. So
    // 3540 is 59 m, 3541 becomes 60 and shows as 1 h, 3601 becomes 61 and shows as 1 h 1 m, and
    // negatives show 0 m. The total is named in hours only when its minutes make whole hours: 5400
    // is 90 minutes, and 7201 rounds up to 121.
    struct Case {
        int64_t left;
        int64_t total;
        const char* label;
    } cases[] = {
        {1500, 1500, "25 m left in your 25-minute task"},
        {3540, 3600, "59 m left in your 1-hour task"},
        {3541, 5400, "1 h left in your 90-minute task"},
        {3601, 7200, "1 h 1 m left in your 2-hour task"},
        {7200, 7201, "2 h left in your 121-minute task"},
        {0, 60, "0 m left in your 1-minute task"},
        {-30, -90, "0 m left in your -1-minute task"},
        {1, std::numeric_limits<int64_t>::max(), "1 m left in your 153722867280912931-minute task"},
    };
    for (const auto& c : cases) EXPECT_EQ(remaining_label(c.left, c.total), c.label) << c.left;
    // Huge values neither overflow nor go negative.
    EXPECT_EQ(remaining_label(std::numeric_limits<int64_t>::max(), 60),
              "2562047788015215 h 31 m left in your 1-minute task");
}

TEST(FocusTexts, ReadLine)
{
    // Trims spaces, including no-break spaces, and trailing ! and dots, but keeps ?. The first
    // letter is lowercased unless the second letter is also uppercase, as in PR and ÉCOLE. An
    // empty or missing title gives the generic line.
    struct Case {
        std::optional<std::string> title;
        const char* line;
    } cases[] = {
        {"Write report!", "I am working on write report. One step at a time."},
        {"PR review", "I am working on PR review. One step at a time."},
        {"  Email Bob..!  ", "I am working on email Bob. One step at a time."},
        {"X", "I am working on x. One step at a time."},
        {"ÉCOLE", "I am working on ÉCOLE. One step at a time."},
        {"Élan", "I am working on élan. One step at a time."},
        {"Done?", "I am working on done?. One step at a time."},
        {"\u00a0 ", "I am doing one thing right now. One step at a time."},
        {std::nullopt, "I am doing one thing right now. One step at a time."},
    };
    for (const auto& c : cases) EXPECT_EQ(read_line(c.title), c.line) << c.title.value_or("null");
}

TEST(FocusTexts, FromTheRunningSession)
{
    Data data;
    data.presenting = true;
    data.settings.task_apps = {{"general", {"Mail", "Notes", "Calendar"}}, {"code", {"Terminal"}}};
    // With no running session there are no texts.
    EXPECT_FALSE(focus_texts_at(data, T0));

    data.focus = new_focus_run(T0, "focus", "t", std::nullopt, std::nullopt, 25, std::nullopt,
                               {"Notes", "Pages"});
    // Without a title the label falls back to "your task". The apps are the run's own, followed by
    // the general apps it does not already list, so the repeated Notes appears once.
    auto texts = focus_texts_at(data, T0 + std::chrono::minutes(10));
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->task_title, "your task");
    EXPECT_EQ(texts->remaining_label, "15 m left in your 25-minute task");
    EXPECT_EQ(texts->on_task_apps,
              (std::vector<std::string>{"Notes", "Pages", "Mail", "Calendar"}));
    EXPECT_EQ(texts->read_line, "I am doing one thing right now. One step at a time.");
    EXPECT_EQ(texts->settings, data.settings);
    EXPECT_TRUE(texts->presenting);

    // With a category set, that category's apps take the place of the general ones.
    data.focus->category = "code";
    EXPECT_EQ(focus_texts_at(data, T0)->on_task_apps,
              (std::vector<std::string>{"Notes", "Pages", "Terminal"}));
}

TEST(FocusTexts, ReadsUnderTheStateLock)
{
    testing::TempDir tmp;
    Data data;
    data.focus =
        new_focus_run(clock_now(), "focus", "t", "Plan", std::nullopt, 25, std::nullopt, {});
    // focus_texts reads the same texts from the record held by the AppState.
    AppState state(tmp.path(), data, false);
    auto texts = focus_texts(state);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->task_title, "Plan");
}

}  // namespace
}  // namespace tamsel::state
